/*
 * Turns the record set's current row into a RequestItem that can wait for its turn. read() takes
 * the claim, if claims are set, then readRequest() copies the columns and judge() looks up the
 * document, settles the outcome or decision and submits a conversion where one is needed. Moving
 * to the next row is left to the caller, and drop() undoes what an item still holds.
 */
#include "publish/request_reader.h"

#include <functional>

#include "database/db_error.h"
#include "database/record_set.h"
#include "publish/conversion_pipeline.h"
#include "publish/document_store.h"
#include "publish/publish_run.h"
#include "reporting/reporter.h"

namespace vpub {

RequestReader::RequestReader(const RunContext& context, RunLines lines,
                             ConversionPipeline& pipeline)
    : context_(context), lines_(lines), pipeline_(pipeline) {}

std::unique_ptr<RequestItem> RequestReader::read(RecordSet& requests) {
    auto item = std::make_unique<RequestItem>();
    Reporter& reporter = *context_.services.reporter;
    // What the reading reports waits for the request's turn.
    reporter.holdIn(&item->held);
    // Declared after the item, so on a throw the reporter stops holding into it before the item is
    // destroyed.
    struct Release {
        Reporter& reporter;
        ~Release() { reporter.holdIn(nullptr); }
    } release{reporter};
    if (claims_) {
        const RequestClaims::Result claim = claims_->claim(requests);
        // A skipped item carries no request, claim or job; the walk replays its held lines and
        // counts it.
        if (claim.outcome != RequestClaims::Outcome::Claimed) {
            const QString line = RequestClaims::skipLine(claim);
            if (!line.isEmpty()) lines_.progress(line);
            item->skipped = true;
            return item;
        }
        item->claim = claim.held;
    }
    try {
        item->request = readRequest(requests);
        // The walk has usually read further by the time it writes, so it returns to this row
        // through the bookmark.
        item->row = requests.bookmark();
        judge(*item);
    } catch (...) {
        // On a throw the caller never receives the item, so its claim and job must go back here.
        drop(*item);
        throw;
    }
    return item;
}

PublishRequest RequestReader::readRequest(RecordSet& requests) {
    PublishRequest r;
    // Each column on its own: one that cannot be read keeps its cleared value.
    auto read = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const DbError& e) {
            lines_.error(e.description());
        }
    };
    read([&] { r.dwgno = requests.text(QStringLiteral("DWGNO")); });
    read([&] { r.sheetno = requests.text(QStringLiteral("SHEETNO")); });
    read([&] { r.dbsource = requests.text(QStringLiteral("DBSOURCE")); });
    read([&] { r.boid = requests.text(QStringLiteral("BOID")); });
    // Any non-zero number means withdraw; a null gives 0 and so false.
    read([&] { r.unpub = requests.value(QStringLiteral("UNPUB")).toLongLong() != 0; });
    read([&] { r.pubBy = requests.text(QStringLiteral("PUB_BY")); });
    read([&] {
        const QVariant v = requests.value(QStringLiteral("PUB_DATE"));
        if (!v.isNull()) r.pubDate = v.toDateTime();
    });
    return r;
}

void RequestReader::judge(RequestItem& item) {
    PublishRequest& r = item.request;
    bool found = false;
    try {
        found = context_.documents->ReadRdb(r.dwgno, r.sheetno, r.dbsource, r.record);
    } catch (const UnknownDocumentDatabase& e) {
        // The outcome's progress line and the request's mark both print dbsource, so it takes the
        // name the lookup rejected.
        r.dbsource = e.name;
        item.found = RequestOutcome::UnknownSource;
        return;
    } catch (const std::exception& e) {
        // The lookup's failure leaves found false, so the request ends as NotFound and its row
        // stays unchanged.
        lines_.error(QString::fromUtf8(e.what()));
    }
    if (!found) {
        item.found = RequestOutcome::NotFound;
        return;
    }
    r.extension = trimSpaces(r.record.Ext);
    // The rules' messages come after the line that announces the document.
    HeldReport asked;
    item.decision =
        judgeRequest(r.record, r.unpub, {context_.config, context_.blnMatchAny, &asked});
    const Decision& d = item.decision;
    if (d.rulesApplied())
        lines_.progress(QLatin1String("Preparing to Publish=") + r.dwgno + QLatin1String(" - ") +
                        r.sheetno);
    asked.replay(*context_.services.reporter, &item.held);
    if (d.kind == Decision::Kind::BadRule) {
        lines_.error(d.error);
        r.badRule = d.badRule;
    }
    // Only a Publish decision gets a job, which RequestWalk::publish dereferences unchecked.
    if (d.kind != Decision::Kind::Publish) return;
    lines_.progress(QLatin1String("Preparing to Publish=") + d.source);
    item.job = pipeline_.submit(d.source, r.boid);
}

// Both handles are reset, so dropping an item twice is harmless.
void RequestReader::drop(RequestItem& item) {
    if (item.job) pipeline_.giveBack(item.job);
    item.job.reset();
    if (item.claim) claims_->release(*item.claim);
    item.claim.reset();
}

}  // namespace vpub
