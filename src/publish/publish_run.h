#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "config/records.h"
#include "database/database_type.h"
#include "database/record_set.h"
#include "export/export_result.h"
#include "publish/document_record.h"
#include "publish/publish_logs.h"
#include "publish/request_claims.h"
#include "publish/request_judgement.h"
#include "reporting/held_report.h"
#include "reporting/services.h"

namespace vpub {

class Connection;
class ConversionPipeline;
struct ConversionJob;
class DataSetConnections;
class DocumentStore;
struct ExportContext;
class ProgressTarget;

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
    // gives its own function (which is called on the run's thread at its request's turn).
    const ExportContext* exportContext = nullptr;
    ExportFn exportDocument;
    // How many conversions the export dispatcher does at once, each on a worker thread of its
    // own, while the run reads the requests after them and writes those before them.
    int conversionWorkers = 1;
};

// The number of conversions a run does at once: `jobs` (the command line's, -1 when none) or
// else the setting [PARALLEL_CONVERSIONS]; 0 or less means one per processor core.
int conversionWorkers(int jobs, int setting);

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
// connection, in three stages: reading (in request order: claim the request, read it and its
// document, decide once what to do and hand its conversion to the pipeline), converting (on the
// pipeline's workers, several at once), and writing (in request order again: the reading's and
// the conversion's lines, the store file moved into place, the rows and marks). A run's output,
// rows and store read as if each request had been handled and written before the next was read.
// Publish rows are filled through `fieldMaps`.
class RequestWalk {
public:
    RequestWalk(const RunContext& context, const FieldMapList& fieldMaps, Connection& publish,
                ProgressTarget* target, long logId, ConversionPipeline& pipeline);
    ~RequestWalk();
    RequestWalk(const RequestWalk&) = delete;
    RequestWalk& operator=(const RequestWalk&) = delete;
    // The connection of the request table (and of the documents it marks in the main
    // database): each request's writes to it are one transaction. Null: each write commits.
    void setMainConnection(Connection* main) { main_.connection = main; }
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
    // A request between its reading and its writing.
    struct Item {
        bool skipped = false;  // another publisher has it or has handled it
        std::optional<RequestClaims::Held> claim;
        RecordSet::Bookmark row;
        Request request;
        std::optional<Outcome> found;  // NotFound or UnknownSource: no decision was made
        Decision decision;
        std::shared_ptr<ConversionJob> job;
        HeldReport held;  // what reading it reported, given out at its turn
    };

    // Reading: reads on while the pipeline needs work and the bound of requests alive allows.
    void readAhead(RecordSet& requests);
    // Claims, reads and judges the current request.
    std::unique_ptr<Item> readItem(RecordSet& requests);
    Request readRequest(RecordSet& requests);
    void judge(Item& item);
    // Whether a request alive is for the current row's document: it is read once that one's
    // writes are done, so that it sees them.
    bool documentAlive(RecordSet& requests) const;
    // Writing: the request at the head, once its conversion is done.
    void write(RecordSet& requests, Item& item);
    Outcome publish(RecordSet& requests, Item& item);
    Outcome unpublish(Request& request);
    bool writeRow(Request& request, bool unpublish);
    // The converted file is checked and moved into the store, or refused.
    ExportResult storeConverted(Request& request, ConversionJob& job);
    // Why the store file may not be written for this request ("" when it may).
    QString storeFileOwner(const Request& request, const QString& storePath);
    // Flushes a published file's data and its name in the store to the disk ("" when done).
    static QString storeFileDurable(const QString& path);
    void finish(RecordSet& requests, Request& request, Outcome outcome);
    // Drops a request read and not written: its claim and conversion are given back.
    void drop(Item& item);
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
    ConversionPipeline& pipeline_;
    RunCounts counts_;
    long long rowNumber_ = 0;
    QString lastExportType_;
    QDateTime lastDate_;
    QString lastBy_;
    std::deque<std::unique_ptr<Item>> alive_;  // read and not yet written, in request order
    bool ended_ = false;                       // reading is over
    std::optional<QString> readError_;         // why reading ended early
};

// The outcomes a request can have, as short labels for monitoring ("published", "withdrawn",
// "export_failed", ..., "not_found"), in a fixed order.
QStringList fnRequestOutcomeLabels();

// One pass over the pending publish requests (only the failed ones for a retry run). Every
// progress line goes to `target` (none in a batch run).
RunCounts subRunPublish(const RunContext& context, bool retry, ProgressTarget* target);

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
