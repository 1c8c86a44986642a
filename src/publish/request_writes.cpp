#include "publish/request_writes.h"

#include <iterator>

#include "database/connection.h"
#include "database/db_error.h"
#include "database/record_set.h"
#include "platform/system_env.h"
#include "publish/document_store.h"
#include "publish/publish_logs.h"
#include "publish/publish_output.h"
#include "publish/publish_run.h"

namespace vpub {

namespace {

bool isSuccess(int outcome, int published, int unpublished) {
    return outcome == published || outcome == unpublished;
}

// In the order of RequestOutcome.
const char* const kOutcomeLabels[] = {"published",         "withdrawn",        "export_failed",
                                      "failed_additional", "failed_selection", "misc_title",
                                      "bad_rule",          "row_not_written",  "unknown_source",
                                      "store_name_taken",  "stopped",          "not_found"};

}  // namespace

RequestWrites::RequestWrites(const RunContext& context, const FieldMapList& fieldMaps,
                             Connection& publish, RunLines lines, long logId, RunCounts& counts)
    : context_(context),
      fieldMaps_(fieldMaps),
      publish_(publish),
      lines_(lines),
      logId_(logId),
      counts_(counts),
      publishWrites_{&publish} {}

QStringList fnRequestOutcomeLabels() {
    QStringList labels;
    for (const char* label : kOutcomeLabels) labels << QLatin1String(label);
    return labels;
}

QString RequestWrites::outcomeText(RequestOutcome outcome, const PublishRequest& r) const {
    const QString n = QString::number(rowNumber_);
    const QString failed = n + QLatin1String(". Publish Failed on ") + r.key();
    switch (outcome) {
        case RequestOutcome::Published:
            return n + QLatin1String(". Document Creation Success ") + r.exportedPath;
        case RequestOutcome::Unpublished:
            return n + QLatin1String(". Document Unpublish Success ") + r.dwgno;
        case RequestOutcome::ExportFailed:
            return failed;
        case RequestOutcome::FailedAdditional:
            return failed + QLatin1String(" failed additional selection:") + r.extension;
        case RequestOutcome::FailedSelection:
            return failed + QLatin1String(" failed selection (removed request):") + r.extension;
        case RequestOutcome::MiscTitle:
            return failed + QLatin1String(" Misc in title");
        case RequestOutcome::BadRule:
            return failed + QLatin1String(" selection rule cannot be read: ") + r.badRule;
        case RequestOutcome::RowNotWritten:
            return failed + QLatin1String(" publish row not written");
        case RequestOutcome::UnknownSource:
            return failed + QLatin1String(" unknown source database: ") + r.dbsource;
        case RequestOutcome::Stopped:
            return n + QLatin1String(". Stopped: ") + r.key() + QLatin1String(" left pending");
        case RequestOutcome::StoreNameTaken:
            return failed + QLatin1String(" ") + r.storeClash;
        case RequestOutcome::NotFound:
            break;
    }
    return {};
}

void RequestWrites::markFailed(RecordSet& requests, bool failed, const QString& comment) {
    requests.setValue(QStringLiteral("FAILED"), failed);
    // A comment longer than its column is kept in part rather than lost with the whole update.
    const QString column = QStringLiteral("COMMENT");
    requests.setValue(column, cutToColumnSize(requests, column, comment));
    requests.update();
}

// Removes a handled request, or marks it as the outcome says. Export failures, unreadable
// rules, unwritten publish rows, unknown source databases and store files of other documents
// always stay, so that the document is not silently lost.
void RequestWrites::removeOrKeep(RecordSet& requests, RequestOutcome outcome,
                                 const PublishRequest& r) {
    const QString key = r.key();
    switch (outcome) {
        case RequestOutcome::ExportFailed:
            return markFailed(requests, true, key + QLatin1String(" export failed"));
        case RequestOutcome::RowNotWritten:
            return markFailed(requests, true, key + QLatin1String(" publish row not written"));
        case RequestOutcome::UnknownSource:
            return markFailed(requests, true,
                              key + QLatin1String(" unknown source database: ") + r.dbsource);
        case RequestOutcome::StoreNameTaken:
            return markFailed(requests, true, key + QLatin1Char(' ') + r.storeClash);
        case RequestOutcome::BadRule:
            // Left un-failed: the next normal run tries again once the rule is mended.
            return markFailed(requests, false,
                              key + QLatin1String("  selection rule cannot be read: ") + r.badRule);
        default:
            break;
    }
    if (context_.blnDeleteAfterPublish) return requests.deleteCurrent();
    switch (outcome) {
        case RequestOutcome::FailedAdditional:
            return markFailed(
                requests, true,
                key + QLatin1String("  failed additional selection criteria. Will retry"));
        case RequestOutcome::FailedSelection:
            return markFailed(requests, false,
                              key + QLatin1String("  failed selection criteria. Will Retry"));
        case RequestOutcome::MiscTitle:
            return markFailed(requests, true, key + QLatin1String("  had misc in the title"));
        default:
            return;  // a kept success is left as it is
    }
}

void RequestWrites::WriteGroup::begin() {
    if (open || !connection) return;
    connection->beginWriteTransaction();
    open = true;
}

void RequestWrites::WriteGroup::commit() {
    if (!open) return;
    connection->commit();
    open = false;
}

void RequestWrites::WriteGroup::rollback() noexcept {
    if (!open) return;
    open = false;
    try {
        connection->rollback();
    } catch (const std::exception&) {
        // The connection lost the transaction already.
    }
}

bool RequestWrites::commitGroup(WriteGroup& group) {
    try {
        group.commit();
        return true;
    } catch (const DbError& e) {
        lines_.error(e.description());
        group.open = true;
        group.rollback();
        return false;
    }
}

// A request's writes are one transaction per database: the publish database's first (publish
// row, log row), then the main database's (document mark, request removal or mark). A run
// killed in between leaves the request pending with its publish row in place, which the next
// run finds again; a commit that fails leaves the request pending and counts as a failure.
void RequestWrites::finish(RecordSet& requests, PublishRequest& r, RequestOutcome outcome) {
    static_assert(std::size(kOutcomeLabels) ==
                  static_cast<std::size_t>(RequestOutcome::NotFound) + 1);
    ++counts_.byOutcome[QLatin1String(kOutcomeLabels[static_cast<int>(outcome)])];
    if (outcome == RequestOutcome::NotFound || outcome == RequestOutcome::Stopped) {
        publishWrites_.rollback();
        if (outcome == RequestOutcome::Stopped) lines_.progress(outcomeText(outcome, r));
        return;
    }
    const bool success =
        isSuccess(static_cast<int>(outcome), static_cast<int>(RequestOutcome::Published),
                  static_cast<int>(RequestOutcome::Unpublished));
    auto guarded = [this](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            lines_.error(QString::fromUtf8(e.what()));
        }
    };
    if (!success) lines_.progress(outcomeText(outcome, r));
    guarded([&] { publishWrites_.begin(); });
    if (success) {
        guarded([&] {
            subSavePubLogDetail(publish_, logId_, r.dwgno, r.sheetno,
                                r.pubDate.toString(QStringLiteral("dd-MM-yy HH:mm:ss")),
                                lastExportType_, false, true, *context_.services.messages);
        });
    } else if (outcome != RequestOutcome::RowNotWritten) {
        const QString errorRow = outcome == RequestOutcome::ExportFailed
                                     ? r.key() + QLatin1String(" export failed")
                                     : outcomeText(outcome, r);
        guarded([&] { subSaveErrorLog(publish_, logId_, errorRow); });
    }
    if (!commitGroup(publishWrites_)) {
        ++counts_.failures;
        return;
    }
    guarded([&] { main_.begin(); });
    if (success) {
        // The document is marked before its request goes, so that a run stopped in between
        // leaves the request to be handled again rather than an unmarked document.
        guarded([&] {
            context_.documents->subUpdateDocField(
                r.dwgno, r.sheetno, r.dbsource, QStringLiteral("PARTNO"),
                outcome == RequestOutcome::Published ? QStringLiteral("PBL=TRUE") : QString());
        });
    }
    guarded([&] { removeOrKeep(requests, outcome, r); });
    if (!commitGroup(main_)) {
        ++counts_.failures;
        return;
    }
    if (success)
        ++counts_.successes;
    else
        ++counts_.failures;
}

void RequestWrites::exported(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) lastExportType_ = path.mid(dot);
}

bool RequestWrites::writeRow(PublishRequest& r, bool unpublish) {
    PublishRowRequest row{&r.record,
                          unpublish,
                          r.exportedPath,
                          r.boid,
                          r.dwgno,
                          logId_,
                          localNow(context_.services.system)};
    try {
        // The publish row and the request's log row are committed together (finish).
        publishWrites_.begin();
        return subPutPublishValues(publish_, context_.config->settings, fieldMaps_, row,
                                   *context_.documents, *context_.services.messages);
    } catch (const DbError& e) {
        lines_.error(e.description());
        return false;
    }
}

}  // namespace vpub
