#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "database/record_set.h"
#include "publish/document_record.h"
#include "publish/publish_logs.h"
#include "publish/request_claims.h"
#include "publish/request_judgement.h"
#include "reporting/held_report.h"
#include "reporting/services.h"

namespace vpub {

class ProgressTarget;
struct ConversionJob;

// The values of one publish request as the run read them; nothing carries over to the next.
struct PublishRequest {
    QString dwgno, sheetno, dbsource, boid, pubBy;
    bool unpub = false;
    QDateTime pubDate = zeroDate();
    DocumentRecord record;
    QString exportedPath;
    QString extension;   // the document's Ext, trimmed
    QString badRule;     // the selection rule that cannot be read
    QString storeClash;  // why the exported file may not enter the store
    QString key() const { return dwgno + QLatin1Char('_') + sheetno; }
};

// What a request's turn came to, in the order of fnRequestOutcomeLabels().
enum class RequestOutcome {
    Published,
    Unpublished,
    ExportFailed,
    FailedAdditional,
    FailedSelection,
    MiscTitle,
    BadRule,
    RowNotWritten,
    UnknownSource,
    StoreNameTaken,
    Stopped,
    NotFound
};

// A request between its reading and its writing: what flows through the run's pipeline.
struct RequestItem {
    bool skipped = false;  // another publisher has it or has handled it
    std::optional<RequestClaims::Held> claim;
    RecordSet::Bookmark row;
    PublishRequest request;
    std::optional<RequestOutcome> found;  // NotFound or UnknownSource: no decision was made
    Decision decision;
    std::shared_ptr<ConversionJob> job;
    HeldReport held;  // what reading it reported, given out at its turn
};

// Where a run's progress lines go.
struct RunLines {
    const Services* services = nullptr;
    ProgressTarget* target = nullptr;
    void progress(const QString& line) const;
    // A failing step: "ddmmyy-" and its description.
    void error(const QString& description) const;
};

}  // namespace vpub
