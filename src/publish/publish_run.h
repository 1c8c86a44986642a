#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "config/records.h"
#include "database/database_type.h"
#include "export/export_result.h"
#include "publish/document_record.h"
#include "publish/publish_logs.h"
#include "reporting/services.h"

namespace vpub {

class Connection;
class ConversionPipeline;
class DataSetConnections;
class DocumentStore;
struct ExportContext;
class ProgressTarget;
class RecordSet;
class RequestClaims;
class RequestLookahead;

// Exports one document file into the file store (the export dispatcher in the program; tests
// may give their own).
using ExportFn = std::function<ExportResult(const QString& inputPath, const QString& workFolder,
                                            const QString& boid, ProgressTarget* target)>;

// What one publish run reads besides its arguments.
struct RunContext {
    Services services;
    const PublisherConfig* config = nullptr;
    bool blnMatchAny = false;
    bool blnDeleteAfterPublish = true;
    QString localPath;
    DocumentStore* documents = nullptr;
    // The request table lives in the data set's main database; the connections also say which
    // password a server publish database is given.
    DataSetConnections* connections = nullptr;
    // How documents are exported: the export dispatcher over `exportContext` unless a test
    // gives its own function.
    ExportContext* exportContext = nullptr;
    ExportFn exportDocument;
    // How many conversions run at once, ahead of the requests' turns (1: each at its turn on
    // the run's thread). Only the export dispatcher's conversions go ahead.
    int conversionWorkers = 1;
    // Where the requests read ahead find their documents (one that shows no messages); null:
    // `documents`.
    DocumentStore* lookaheadDocuments = nullptr;
};

// The number of conversions a run does at once: `jobs` (the command line's, -1 when none) or
// else the setting [PARALLEL_CONVERSIONS]; 0 or less means one per processor core.
int fnConversionWorkers(int jobs, int setting);

struct RunCounts {
    long long documents = 0;  // rows of the request query
    long long successes = 0;
    long long failures = 0;
    // Requests by outcome, under the labels of fnRequestOutcomeLabels(); documents exported.
    QMap<QString, long long> byOutcome;
    long long exported = 0;
    // Requests left to another publisher of the same server data set (neither successes nor
    // failures).
    long long skipped = 0;
    // False when the run could not work through the request table (no publish database, the
    // table could not be read): its requests are still pending, and the run must not pass
    // for a success.
    bool walked = false;
};

// Works through an open request record set (positioned on its first row) on an open publish
// connection: every request is handled and written before the next is read. Publish rows are
// filled through `fieldMaps`.
class RequestWalk {
public:
    RequestWalk(const RunContext& context, const FieldMapList& fieldMaps, Connection& publish,
                ProgressTarget* target, long logId);
    // The connection of the request table (and of the documents it marks in the main
    // database): each request's writes to it are one transaction. Null: each write commits.
    void setMainConnection(Connection* main) { main_.connection = main; }
    // Conversions come from the pipeline, which the lookahead keeps fed (both outlive the walk).
    void setPipeline(ConversionPipeline* pipeline, RequestLookahead* lookahead) {
        pipeline_ = pipeline;
        lookahead_ = lookahead;
    }
    // Claims each request before handling it (several publishers over one server data set).
    void setClaims(RequestClaims* claims) { claims_ = claims; }
    // False when reading the request table failed before its end.
    bool run(RecordSet& requests);
    const RunCounts& counts() const { return counts_; }
    QDateTime lastRequestDate() const { return lastDate_; }
    QString lastRequestBy() const { return lastBy_; }

private:
    // The values of the request being handled; nothing carries over to the next.
    struct Request {
        QString dwgno, sheetno, dbsource, boid, pubBy;
        bool unpub = false;
        QDateTime pubDate = zeroDate();
        DocumentRecord record;
        QString exportedPath;
        QString extension;  // the document's Ext, trimmed
        QString badRule;
        QString storeClash;  // why the exported file may not enter the store
        QString key() const { return dwgno + QLatin1Char('_') + sheetno; }
    };
    enum class Outcome {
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
    Request readRequest(RecordSet& requests);
    Outcome handle(Request& request);
    Outcome publish(Request& request);
    Outcome unpublish(Request& request);
    bool writeRow(Request& request, bool unpublish);
    ExportResult exportGuarded(Request& request, const QString& source);
    ExportResult exportPipelined(Request& request, const QString& source);
    // Why the store file may not be written for this request ("" when it may).
    QString storeFileOwner(const Request& request, const QString& storePath);
    // Flushes a published file's data and its name in the store to the disk ("" when done).
    static QString storeFileDurable(const QString& path);
    void finish(RecordSet& requests, Request& request, Outcome outcome);
    // Handles the current request unless another publisher has it or has handled it.
    void handleClaimed(RecordSet& requests);
    void markFailed(RecordSet& requests, bool failed, const QString& comment);
    void removeOrKeep(RecordSet& requests, Outcome outcome, const Request& request);
    void progress(const QString& line);
    void reportError(const QString& description);
    QString outcomeText(Outcome outcome, const Request& request) const;

    // One transaction of a request's writes to one database.
    struct WriteGroup {
        Connection* connection = nullptr;
        bool open = false;
        void begin();
        void commit();
        void rollback() noexcept;
    };
    // Commits the group; false (after reporting why and undoing its writes) when that fails.
    bool commitGroup(WriteGroup& group);

    const RunContext& context_;
    const FieldMapList& fieldMaps_;
    Connection& publish_;
    WriteGroup publishWrites_{&publish_};
    WriteGroup main_;
    RequestClaims* claims_ = nullptr;
    ProgressTarget* target_;
    long logId_;
    RunCounts counts_;
    long long rowNumber_ = 0;
    QString lastExportType_;
    QDateTime lastDate_;
    QString lastBy_;
    ConversionPipeline* pipeline_ = nullptr;
    RequestLookahead* lookahead_ = nullptr;
};

// The outcomes a request can have, as short labels for monitoring ("published", "withdrawn",
// "export_failed", ..., "not_found"), in a fixed order.
QStringList fnRequestOutcomeLabels();

// One pass over the pending publish requests (only the failed ones for a retry run). Every
// progress line goes to `target` (none in a batch run).
RunCounts subRunPublish(RunContext& context, bool retry, ProgressTarget* target);

// The mapping rows a run fills the publish table through: rows that name the field UNKNOWN
// (not filled in) are left out, each with a progress line that names it.
FieldMapList usableFieldMaps(const FieldMapList& maps, const Services& services,
                             ProgressTarget* target);

// The publish database's connection as the settings describe it; null (after reporting why)
// when it cannot be opened. `spelling` says which spellings of PUBLISHDB_TYPE name a type.
std::unique_ptr<Connection> openPublishConnection(
    const PublisherSettings& settings, const QString& password, const Services& services,
    TypeSpelling spelling = TypeSpelling::PublishSettings);

// "ddmmyy-" + description, the date taken from `now`: how a failing step is reported during a
// run.
QString runErrorLine(const QString& description, const QDateTime& now);

}  // namespace vpub
