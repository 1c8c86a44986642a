#include "publish/request_walk.h"

#include <QDateTime>
#include <algorithm>

#include "database/db_error.h"
#include "database/record_set.h"
#include "export/export_result.h"
#include "platform/stop_signal.h"
#include "platform/system_env.h"
#include "publish/conversion_pipeline.h"
#include "reporting/reporter.h"

namespace vpub {

QString runErrorLine(const QString& description, const QDateTime& now) {
    return now.toString(QStringLiteral("ddMMyy")) + QLatin1Char('-') + description;
}

void RunLines::progress(const QString& line) const {
    services->reporter->subDisplayProgress(line, target, QStringLiteral("LABEL"), false);
}

void RunLines::error(const QString& description) const {
    progress(runErrorLine(description, localNow(services->system)));
}

RequestWalk::RequestWalk(const RunContext& context, const FieldMapList& fieldMaps,
                         Connection& publish, ProgressTarget* target, long logId,
                         ConversionPipeline& pipeline)
    : context_(context),
      lines_{&context.services, target},
      pipeline_(pipeline),
      reader_(context, lines_, pipeline),
      store_(context, publish, target),
      writes_(context, fieldMaps, publish, lines_, logId, counts_) {}

RequestWalk::~RequestWalk() {
    for (const auto& item : alive_) reader_.drop(*item);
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
    for (const auto& item : alive_) reader_.drop(*item);
    alive_.clear();
    if (!readError_) return true;
    lines_.error(*readError_);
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
            alive_.push_back(reader_.read(requests));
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

void RequestWalk::write(RecordSet& requests, RequestItem& item) {
    item.held.replay(*context_.services.reporter, context_.services.messages);
    if (item.skipped) {
        ++counts_.skipped;
        return;
    }
    PublishRequest& r = item.request;
    writes_.beginTurn();
    lastDate_ = r.pubDate;
    lastBy_ = r.pubBy;
    RequestOutcome outcome = RequestOutcome::Published;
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
                outcome = RequestOutcome::MiscTitle;
                break;
            case Decision::Kind::FailedSelection:
                outcome = RequestOutcome::FailedSelection;
                break;
            case Decision::Kind::FailedAdditional:
                outcome = RequestOutcome::FailedAdditional;
                break;
            case Decision::Kind::BadRule:
                outcome = RequestOutcome::BadRule;
                break;
        }
    }
    // The request's row is written where the reading left it.
    requests.moveTo(item.row);
    writes_.finish(requests, r, outcome);
    try {
        requests.returnToWalk();
    } catch (const DbError& e) {
        lines_.error(e.description());
    }
    reader_.drop(item);
}

RequestOutcome RequestWalk::publish(RecordSet& requests, RequestItem& item) {
    PublishRequest& r = item.request;
    ConversionJob& job = *item.job;
    // The other workers go on with the requests after this one while it converts.
    pipeline_.waitFor(job, context_.services.pump, [this, &requests] { readAhead(requests); });
    const ExportResult exported = store_.move(r, job);
    // Whatever the export did, a request that was being handled when the program was asked to
    // stop stays pending: the next run handles it from the start.
    if (stopRequested()) return RequestOutcome::Stopped;
    if (!r.storeClash.isEmpty()) return RequestOutcome::StoreNameTaken;
    if (!exported.ok) {
        // The stored rows only say that the export failed; the progress output tells why.
        if (!exported.reason.isEmpty()) lines_.error(exported.reason);
        return RequestOutcome::ExportFailed;
    }
    // The row may name the file only once the file's data and its name in the store survive a
    // power cut: the database commit that follows is durable at once.
    if (const QString why = StoreMove::durable(exported.outputPath); !why.isEmpty()) {
        lines_.error(why);
        return RequestOutcome::ExportFailed;
    }
    ++counts_.exported;
    r.exportedPath = exported.outputPath;
    writes_.exported(r.exportedPath);
    lines_.progress(writes_.outcomeText(RequestOutcome::Published, r));
    return writes_.writeRow(r, false) ? RequestOutcome::Published : RequestOutcome::RowNotWritten;
}

RequestOutcome RequestWalk::unpublish(PublishRequest& r) {
    lines_.progress(writes_.outcomeText(RequestOutcome::Unpublished, r));
    return writes_.writeRow(r, true) ? RequestOutcome::Unpublished : RequestOutcome::RowNotWritten;
}

}  // namespace vpub
