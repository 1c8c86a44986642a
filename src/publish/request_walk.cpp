#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "database/db_error.h"
#include "database/record_set.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "platform/files.h"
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
#include "publish/request_lookahead.h"
#include "publish/selection_rules.h"
#include "reporting/reporter.h"

namespace vpub {

QString runErrorLine(const QString& description, const QDateTime& now) {
    return now.toString(QStringLiteral("ddMMyy")) + QLatin1Char('-') + description;
}

RequestWalk::RequestWalk(const RunContext& context, const FieldMapList& fieldMaps,
                         Connection& publish, ProgressTarget* target, long logId)
    : context_(context), fieldMaps_(fieldMaps), publish_(publish), target_(target), logId_(logId) {}

void RequestWalk::progress(const QString& line) {
    context_.services.reporter->subDisplayProgress(line, target_, QStringLiteral("LABEL"), false);
}

void RequestWalk::reportError(const QString& description) {
    progress(runErrorLine(description, localNow(context_.services.system)));
}

bool RequestWalk::run(RecordSet& requests) {
    for (;;) {
        // Asked to stop (SIGTERM, SIGINT): the requests not yet handled stay as they are.
        if (stopRequested()) return true;
        try {
            if (requests.eof()) return true;
        } catch (const DbError& e) {
            reportError(e.description());
            return false;
        }
        try {
            handleClaimed(requests);
            requests.moveNext();
        } catch (const DbError& e) {
            reportError(e.description());
            return false;
        }
    }
}

void RequestWalk::handleClaimed(RecordSet& requests) {
    std::optional<RequestClaims::Held> held;
    if (claims_) {
        const RequestClaims::Result claim = claims_->claim(requests);
        if (claim.outcome != RequestClaims::Outcome::Claimed) {
            const QString line = RequestClaims::skipLine(claim);
            if (!line.isEmpty()) progress(line);
            ++counts_.skipped;
            return;
        }
        held = claim.held;
    }
    Request request = readRequest(requests);
    if (lookahead_) lookahead_->fill();
    const Outcome outcome = handle(request);
    finish(requests, request, outcome);
    if (held) claims_->release(*held);
}

RequestWalk::Request RequestWalk::readRequest(RecordSet& requests) {
    ++rowNumber_;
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
    lastDate_ = r.pubDate;
    lastBy_ = r.pubBy;
    return r;
}

RequestWalk::Outcome RequestWalk::handle(Request& r) {
    bool found = false;
    try {
        found = context_.documents->ReadRdb(r.dwgno, r.sheetno, r.dbsource, r.record);
    } catch (const UnknownDocumentDatabase& e) {
        r.dbsource = e.name;
        return Outcome::UnknownSource;
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
    if (!found) return Outcome::NotFound;
    r.extension = trimSpaces(r.record.Ext);
    const bool misc = context_.config->settings.NOMISC &&
                      r.record.title.contains(QLatin1String("MISC"), Qt::CaseInsensitive);
    if (r.unpub) return unpublish(r);
    if (misc) return Outcome::MiscTitle;
    return publish(r);
}

RequestWalk::Outcome RequestWalk::publish(Request& r) {
    progress(QLatin1String("Preparing to Publish=") + r.dwgno + QLatin1String(" - ") + r.sheetno);
    MessageService& messages = *context_.services.messages;
    try {
        if (!passesSelections(fnCheckSelections(r.record, context_.config->Selections, messages)))
            return Outcome::FailedSelection;
        const SelectionList& plus = context_.config->AdditionalSelections;
        if (!passesAdditionalSelections(fnCheckSelections(r.record, plus, messages), plus.size(),
                                        context_.blnMatchAny))
            return Outcome::FailedAdditional;
    } catch (const BadSelectionRule& e) {
        reportError(QString::fromUtf8(e.what()));
        r.badRule = e.rule;
        return Outcome::BadRule;
    }
    const QString source = trimSpaces(r.record.FileDesc) + trimSpaces(r.record.Ext);
    progress(QLatin1String("Preparing to Publish=") + source);
    const ExportResult exported = exportGuarded(r, source);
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

// Exports the document; the file may enter the store only when it replaces no file of another
// document (store files are named after the source file, so two documents' files may meet).
QString RequestWalk::storeFileOwner(const Request& r, const QString& storePath) {
    try {
        return fnStoreFileOwner(publish_, context_.config->settings, r.record, storePath);
    } catch (const DbError& e) {
        return QLatin1String("the owner of store file ") + storePath +
               QLatin1String(" cannot be checked: ") + e.description();
    }
}

QString RequestWalk::storeFileDurable(const QString& path) {
    QString why = fnSyncFileData(path);
    if (why.isEmpty()) why = fnSyncFolderOf(path);
    return why.isEmpty() ? QString()
                         : QLatin1String("The exported file cannot be written to the disk: ") +
                               path + QLatin1String(": ") + why;
}

ExportResult RequestWalk::exportGuarded(Request& r, const QString& source) {
    if (pipeline_) return exportPipelined(r, source);
    ExportContext* export_ = context_.exportContext;
    if (export_) {
        export_->storeGuard = [this, &r](const QString& storePath) {
            r.storeClash = storeFileOwner(r, storePath);
            return r.storeClash;
        };
    }
    const QString work = context_.localPath.trimmed() + QLatin1String("/TEMP");
    ExportResult exported = context_.exportDocument(source, work, r.boid, target_);
    if (export_) export_->storeGuard = nullptr;
    return exported;
}

// The conversion was done ahead (or is done now) on a worker; at the request's turn its lines
// and messages go out, its store file's owner is checked, and the file moves into place.
ExportResult RequestWalk::exportPipelined(Request& r, const QString& source) {
    const QString identity = fnConversionIdentity(r.dwgno, r.sheetno, r.boid, source);
    std::shared_ptr<ConversionJob> job = pipeline_->take(identity);
    if (!job) job = pipeline_->convertNow(identity, source, r.boid);
    // The other workers go on with the requests after this one while it converts.
    pipeline_->waitFor(*job, context_.services.pump, [this] {
        if (lookahead_) lookahead_->fill();
    });
    const ConversionJob& j = *job;
    ExportContext& export_ = *context_.exportContext;
    Reporter& reporter = *context_.services.reporter;
    MessageService* messages = context_.services.messages;
    if (!j.storePath.isEmpty()) {
        r.storeClash = storeFileOwner(r, j.storePath);
        if (!r.storeClash.isEmpty()) {
            // As if refused before converting: only what came before the refusal is shown.
            j.held.replay(reporter, messages, j.linesBeforeStore);
            ConversionPipeline::discard(j);
            ExportResult refused{j.storePath, false, r.storeClash};
            fnShowExportOutcome(export_, refused, target_);
            return refused;
        }
    }
    j.held.replay(reporter, messages, -1, j.stagingPath, j.storePath);
    ExportResult result = j.result;
    if (!j.stagingPath.isEmpty()) {
        result.outputPath.replace(j.stagingPath, j.storePath);
        result.reason.replace(j.stagingPath, j.storePath);
        // The data goes to the disk before the name: a store file that is replaced must never
        // turn into an empty one under a row that names it.
        if (result.ok && !stopRequested()) {
            if (const QString why = fnSyncFileData(j.stagingPath); !why.isEmpty()) {
                result.ok = false;
                result.reason = QLatin1String("The exported file cannot be written to the disk: ") +
                                j.stagingPath + QLatin1String(": ") + why;
            }
        }
        // A run asked to stop leaves the request pending and the store as it was.
        if (result.ok && !stopRequested() &&
            std::rename(QFile::encodeName(j.stagingPath).constData(),
                        QFile::encodeName(j.storePath).constData()) != 0) {
            result.ok = false;
            result.reason = QLatin1String("The exported file cannot be moved into the store as ") +
                            j.storePath + QLatin1String(": ") +
                            QString::fromLocal8Bit(std::strerror(errno));
        }
        ConversionPipeline::discard(j);
    }
    fnShowExportOutcome(export_, result, target_);
    return result;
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
