#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "config/records.h"
#include "database/database_type.h"
#include "export/export_result.h"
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
