#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "database/db_error.h"
#include "database/record_set.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "platform/message_service.h"
#include "platform/stop_signal.h"
#include "platform/system_env.h"
#include "publish/conversion_pipeline.h"
#include "publish/document_record.h"
#include "publish/document_store.h"
#include "publish/publish_logs.h"
#include "publish/publish_output.h"
#include "publish/publish_run.h"
#include "publish/request_claims.h"
#include "publish/selection_rules.h"
#include "reporting/reporter.h"

namespace vpub {

QString runErrorLine(const QString& description, const QDateTime& now) {
    return now.toString(QStringLiteral("ddMMyy")) + QLatin1Char('-') + description;
}

RequestWalk::RequestWalk(const RunContext& context, const FieldMapList& fieldMaps,
                         Connection& publish, ProgressTarget* target, long logId,
                         ConversionPipeline& pipeline)
    : context_(context),
      fieldMaps_(fieldMaps),
      publish_(publish),
      target_(target),
      logId_(logId),
      pipeline_(pipeline) {}

RequestWalk::~RequestWalk() {
    for (const auto& item : alive_) drop(*item);
}

void RequestWalk::progress(const QString& line) {
    context_.services.reporter->subDisplayProgress(line, target_, QStringLiteral("LABEL"), false);
}

void RequestWalk::reportError(const QString& description) {
    progress(runErrorLine(description, localNow(context_.services.system)));
}

bool RequestWalk::run(RecordSet& requests) {
    for (;;) {
        // Asked to stop (SIGTERM, SIGINT): the requests not yet written stay as they are.
        if (stopRequested()) break;
        readAhead(requests);
        if (alive_.empty()) break;
        write(requests, *alive_.front());
        alive_.pop_front();
    }
    for (const auto& item : alive_) drop(*item);
    alive_.clear();
    if (!readError_) return true;
    reportError(*readError_);
    return false;
}

void RequestWalk::readAhead(RecordSet& requests) {
    // Enough unconverted work to keep every worker busy while the run waits for the oldest job,
    // which may be a slow one (an Office document among drawings); converted requests wait for
    // their turn with their files in the store folder, up to a bound. With no workers nothing
    // converts ahead: one request is read at a time.
    const int workers = pipeline_.workers();
    const std::size_t most = workers == 0 ? 1 : static_cast<std::size_t>(32 * workers);
    const int enough = 2 * workers;
    while (!ended_ && alive_.size() < most && (workers == 0 || pipeline_.unfinished() < enough)) {
        if (stopRequested()) return;
        try {
            if (requests.eof()) {
                ended_ = true;
                return;
            }
            if (documentAlive(requests)) return;
            alive_.push_back(readItem(requests));
            requests.moveNext();
        } catch (const DbError& e) {
            readError_ = e.description();
            ended_ = true;
        }
    }
}

bool RequestWalk::documentAlive(RecordSet& requests) const {
    if (alive_.empty()) return false;
    const QString dwgno = requests.text(QStringLiteral("DWGNO"));
    const QString sheetno = requests.text(QStringLiteral("SHEETNO"));
    return std::any_of(alive_.begin(), alive_.end(), [&](const auto& item) {
        return !item->skipped && item->request.dwgno == dwgno && item->request.sheetno == sheetno;
    });
}

std::unique_ptr<RequestWalk::Item> RequestWalk::readItem(RecordSet& requests) {
    auto item = std::make_unique<Item>();
    Reporter& reporter = *context_.services.reporter;
    // What the reading reports waits for the request's turn.
    reporter.holdIn(&item->held);
    struct Release {
        Reporter& reporter;
        ~Release() { reporter.holdIn(nullptr); }
    } release{reporter};
    if (claims_) {
        const RequestClaims::Result claim = claims_->claim(requests);
        if (claim.outcome != RequestClaims::Outcome::Claimed) {
            const QString line = RequestClaims::skipLine(claim);
            if (!line.isEmpty()) progress(line);
            item->skipped = true;
            return item;
        }
        item->claim = claim.held;
    }
    try {
        item->request = readRequest(requests);
        item->row = requests.bookmark();
        judge(*item);
    } catch (...) {
        drop(*item);
        throw;
    }
    return item;
}

RequestWalk::Request RequestWalk::readRequest(RecordSet& requests) {
    Request r;
    // Each column on its own: one that cannot be read keeps its cleared value.
    auto read = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const DbError& e) {
            reportError(e.description());
        }
    };
    read([&] { r.dwgno = requests.text(QStringLiteral("DWGNO")); });
    read([&] { r.sheetno = requests.text(QStringLiteral("SHEETNO")); });
    read([&] { r.dbsource = requests.text(QStringLiteral("DBSOURCE")); });
    read([&] { r.boid = requests.text(QStringLiteral("BOID")); });
    read([&] { r.unpub = requests.value(QStringLiteral("UNPUB")).toLongLong() != 0; });
    read([&] { r.pubBy = requests.text(QStringLiteral("PUB_BY")); });
    read([&] {
        const QVariant v = requests.value(QStringLiteral("PUB_DATE"));
        if (!v.isNull()) r.pubDate = v.toDateTime();
    });
    return r;
}

void RequestWalk::judge(Item& item) {
    Request& r = item.request;
    bool found = false;
    try {
        found = context_.documents->ReadRdb(r.dwgno, r.sheetno, r.dbsource, r.record);
    } catch (const UnknownDocumentDatabase& e) {
        r.dbsource = e.name;
        item.found = Outcome::UnknownSource;
        return;
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
    if (!found) {
        item.found = Outcome::NotFound;
        return;
    }
    r.extension = trimSpaces(r.record.Ext);
    // The rules' messages come after the line that announces the document.
    HeldReport asked;
    item.decision =
        judgeRequest(r.record, r.unpub, {context_.config, context_.blnMatchAny, &asked});
    const Decision& d = item.decision;
    if (d.rulesApplied())
        progress(QLatin1String("Preparing to Publish=") + r.dwgno + QLatin1String(" - ") +
                 r.sheetno);
    asked.replay(*context_.services.reporter, &item.held);
    if (d.kind == Decision::Kind::BadRule) {
        reportError(d.error);
        r.badRule = d.badRule;
    }
    if (d.kind != Decision::Kind::Publish) return;
    progress(QLatin1String("Preparing to Publish=") + d.source);
    item.job = pipeline_.submit(d.source, r.boid);
}

void RequestWalk::drop(Item& item) {
    if (item.job) pipeline_.giveBack(item.job);
    item.job.reset();
    if (item.claim) claims_->release(*item.claim);
    item.claim.reset();
}

void RequestWalk::write(RecordSet& requests, Item& item) {
    item.held.replay(*context_.services.reporter, context_.services.messages);
    if (item.skipped) {
        ++counts_.skipped;
        return;
    }
    Request& r = item.request;
    ++rowNumber_;
    lastDate_ = r.pubDate;
    lastBy_ = r.pubBy;
    Outcome outcome = Outcome::Published;
    if (item.found) {
        outcome = *item.found;
    } else {
        switch (item.decision.kind) {
            case Decision::Kind::Publish:
                outcome = publish(requests, item);
                break;
            case Decision::Kind::Withdraw:
                outcome = unpublish(r);
                break;
            case Decision::Kind::MiscTitle:
                outcome = Outcome::MiscTitle;
                break;
            case Decision::Kind::FailedSelection:
                outcome = Outcome::FailedSelection;
                break;
            case Decision::Kind::FailedAdditional:
                outcome = Outcome::FailedAdditional;
                break;
            case Decision::Kind::BadRule:
                outcome = Outcome::BadRule;
                break;
        }
    }
    // The request's row is written where the reading left it.
    requests.moveTo(item.row);
    finish(requests, r, outcome);
    try {
        requests.returnToWalk();
    } catch (const DbError& e) {
        reportError(e.description());
    }
    drop(item);
}

RequestWalk::Outcome RequestWalk::publish(RecordSet& requests, Item& item) {
    Request& r = item.request;
    ConversionJob& job = *item.job;
    // The other workers go on with the requests after this one while it converts.
    pipeline_.waitFor(job, context_.services.pump, [this, &requests] { readAhead(requests); });
    const ExportResult exported = storeConverted(r, job);
    // Whatever the export did, a request that was being handled when the program was asked to
    // stop stays pending: the next run handles it from the start.
    if (stopRequested()) return Outcome::Stopped;
    if (!r.storeClash.isEmpty()) return Outcome::StoreNameTaken;
    if (!exported.ok) {
        // The stored rows only say that the export failed; the progress output tells why.
        if (!exported.reason.isEmpty()) reportError(exported.reason);
        return Outcome::ExportFailed;
    }
    // The row may name the file only once the file's data and its name in the store survive a
    // power cut: the database commit that follows is durable at once.
    if (const QString why = storeFileDurable(exported.outputPath); !why.isEmpty()) {
        reportError(why);
        return Outcome::ExportFailed;
    }
    ++counts_.exported;
    r.exportedPath = exported.outputPath;
    const qsizetype dot = r.exportedPath.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) lastExportType_ = r.exportedPath.mid(dot);
    progress(outcomeText(Outcome::Published, r));
    return writeRow(r, false) ? Outcome::Published : Outcome::RowNotWritten;
}

RequestWalk::Outcome RequestWalk::unpublish(Request& r) {
    progress(outcomeText(Outcome::Unpublished, r));
    return writeRow(r, true) ? Outcome::Unpublished : Outcome::RowNotWritten;
}

bool RequestWalk::writeRow(Request& r, bool unpublish) {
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
        reportError(e.description());
        return false;
    }
}

}  // namespace vpub
