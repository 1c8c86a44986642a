/*
 * Runs one pass over the publish requests, from opening the publish database to the closing count.
 * A failure to open it is reported and the requests are left untouched; otherwise leftover store
 * files go first, then the conversion pipeline is built, the request table is locked and queried,
 * and a RequestWalk handles the rows using the pipeline. The connection, the log id and the
 * pipeline are shared with that walk. A DbError on the way becomes a progress line instead of
 * reaching the caller, so the returned counts, above all walked, tell how the pass went.
 */
#include "publish/publish_run.h"

#include <QThread>
#include <algorithm>
#include <optional>

#include "config/list_files.h"
#include "database/connection.h"
#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/system_env.h"
#include "publish/conversion_pipeline.h"
#include "publish/publish_logs.h"
#include "publish/request_claims.h"
#include "publish/request_walk.h"
#include "publish/run_lock.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

void progress(const Services& s, ProgressTarget* target, const QString& line) {
    s.reporter->subDisplayProgress(line, target, QStringLiteral("LABEL"), false);
}

// A step that keeps the run from its requests (a publish database not found, the request table
// missing) shows as the failure it is.
void failure(const Services& s, ProgressTarget* target, const QString& line) {
    s.reporter->subDisplayProgress(line, target, QStringLiteral("LABEL"), true);
}

bool isServerPublishDatabase(const PublisherSettings& s) {
    // The backend is an optional, and an empty one equals no kind, so an unsupported type counts
    // as not being a server here.
    return databaseBackend(s.PUBLISHDB_TYPE, TypeSpelling::PublishSettings) == BackendKind::Odbc;
}

ConnectionSpec publishSpec(BackendKind kind, const PublisherSettings& s, const QString& password) {
    ConnectionSpec spec;
    spec.kind = kind;
    // Only a server connection is given the password; the other kind is opened by its file
    // location alone.
    if (kind == BackendKind::Odbc) {
        spec.target = s.PUBLISHDB_PROVIDER_STRING;
        spec.password = password;
    } else {
        spec.target = s.PUBLISHDB_MAINDB_LOCATION;
    }
    return spec;
}

// The run's conversions: the export dispatcher's on `conversionWorkers` workers, each with its
// own kept converter, office instance and distiller; a caller's own export function on the
// run's thread at its request's turn.
std::unique_ptr<ConversionPipeline> makePipeline(const RunContext& c, ProgressTarget* target) {
    const QString work = c.localPath.trimmed() + QLatin1String("/TEMP");
    // Without a context from the caller, the pipeline gets a default-built one.
    const ExportContext run = c.exportContext ? *c.exportContext : ExportContext{};
    const int restartAfter = c.config->settings.OFFICE_RESTART_AFTER;
    if (c.exportDocument) {
        // Zero workers, since the caller's function runs on the run's own thread. The lambda keeps
        // a reference to the run context, so the context must outlive the pipeline; both last for
        // the whole of subRunPublish.
        return std::make_unique<ConversionPipeline>(
            0, run, c.services, work, restartAfter,
            [&c, target](ExportCall&, const ConversionJob& job, const QString& folder) {
                return c.exportDocument(job.source, folder, job.boid, target);
            });
    }
    // The workers read their own copies of the settings, never the run's, which the editor may
    // change while the run waits.
    auto pipeline = std::make_unique<ConversionPipeline>(
        std::max(1, c.conversionWorkers), run, c.services, work, restartAfter,
        [fileTypes = c.config->FileTypes, settings = c.config->settings, target](
            ExportCall& call, const ConversionJob& job, const QString& folder) {
            return fnExportDocumentUnshown(call, job.source, folder, fileTypes, QString(), settings,
                                           job.boid, target);
        });
    ConversionPipeline::OfficeSharing sharing;
    // The predicate owns a copy of the file types, for the same reason as the export function
    // above. It is handed over before the pipeline is returned, so before any job can be
    // submitted.
    sharing.usesOffice = [fileTypes = c.config->FileTypes](const QString& source) {
        return fnExportsThroughOffice(source, fileTypes);
    };
    pipeline->shareOfficeInstances(std::move(sharing));
    return pipeline;
}

}  // namespace

int conversionWorkers(int jobs, int setting) {
    // Only a negative jobs falls back to the setting. With jobs 0 and setting 4 the result is one
    // worker per core, not 4; with jobs -1 and setting 4 it is 4.
    const int wanted = jobs >= 0 ? jobs : setting;
    return wanted > 0 ? wanted : std::max(1, QThread::idealThreadCount());
}

FieldMapList usableFieldMaps(const FieldMapList& maps, const Services& s, ProgressTarget* target) {
    FieldMapList usable;
    for (const FieldMap& map : maps) {
        // Filled rows keep their order in the result; a list with none gives an empty result, not
        // an error.
        if (!isUnfilledFieldMap(map)) {
            usable.append(map);
            continue;
        }
        // Filling "UNKNOWN" would fail every document of the run.
        progress(s, target,
                 QLatin1String("Field map not filled in, skipped: ") + map.SourceField +
                     QLatin1String(" -> ") + map.PublishField);
    }
    return usable;
}

std::unique_ptr<Connection> openPublishConnection(const PublisherSettings& s,
                                                  const QString& password, const Services& services,
                                                  TypeSpelling spelling) {
    const std::optional<BackendKind> kind = databaseBackend(s.PUBLISHDB_TYPE, spelling);
    if (!kind) {
        throw DbError(DbErrorKind::CannotOpen,
                      QLatin1String("Publish database type not supported: ") + s.PUBLISHDB_TYPE);
    }
    const QString location = s.PUBLISHDB_MAINDB_LOCATION;
    // Only a SQLite location is checked on disk, and one that contains KORDB.MDB in any letter
    // case skips the check. A missing file is both shown in a message and thrown, so the caller
    // still has to handle the DbError.
    if (*kind == BackendKind::Sqlite && !location.toUpper().contains(QLatin1String("KORDB.MDB")) &&
        !fnFileAccessible(location, services.pump)) {
        services.messages->show(QStringLiteral("Plexora Publisher"),
                                location + QLatin1String("\r\nnot found"), MsgIcon::Exclamation,
                                MsgButtons::Ok);
        throw DbError(DbErrorKind::CannotOpen, location + QLatin1String(" not found"));
    }
    auto connection = std::make_unique<Connection>(publishSpec(*kind, s, password));
    connection->open();
    return connection;
}

RunCounts subRunPublish(const RunContext& c, bool retry, ProgressTarget* target) {
    const Services& s = c.services;
    const PublisherSettings& settings = c.config->settings;
    RunCounts counts;

    progress(s, target, QStringLiteral("Opening Publish Database"));
    std::unique_ptr<Connection> publish;
    const DataSetConnections::Credential credential =
        c.connections ? c.connections->credentialFor(settings.PUBLISHDB_PROVIDER_STRING)
                      : DataSetConnections::Credential{};
    try {
        publish = openPublishConnection(settings, credential.password, s);
    } catch (const DbError& e) {
        QString line = e.description();
        // The note on the missing credential is added for a server only, because the password
        // plays no part in opening a file database.
        if (isServerPublishDatabase(settings) && !credential.missing.isEmpty())
            line +=
                QLatin1String(" (the publish database: ") + credential.missing + QLatin1Char(')');
        failure(s, target, runErrorLine(line, localNow(s.system)));
    }
    progress(s, target, QStringLiteral("Processing field maps"));
    const FieldMapList fieldMaps = usableFieldMaps(c.config->FieldMaps, s, target);

    if (publish) {
        // What a killed run's conversion left in the store goes before this run adds to it.
        fnRemoveLeftoverStoreFiles(settings, c.config->PathMaps);
        // Declared ahead of the request set and the walk, so it is destroyed after both of them.
        const std::unique_ptr<ConversionPipeline> pipeline = makePipeline(c, target);
        DbTable requestsTable(*c.connections, QStringLiteral("PublishRequest"),
                              QStringLiteral("KORDB"), s);
        RecordSet requests;
        long logId = 0;
        try {
            if (!requestsTable.ok())
                throw DbError(DbErrorKind::CannotOpen,
                              QStringLiteral("The main database cannot be opened"));
            // Held until the try block ends, so it covers the walk and the closing log entry, and
            // is dropped on an exception too. A refusal is thrown as a DbError before any request
            // is read.
            const DataSetRunLock runLock(requestsTable.connection());
            if (!runLock.refusal().isEmpty())
                throw DbError(DbErrorKind::CannotOpen, runLock.refusal());
            QString sql = QLatin1String("SELECT * FROM ") + requestsTable.sqlName();
            if (retry) sql += QLatin1String(" WHERE [FAILED] = -1 ");
            requests.open(requestsTable.connection(), sql, {}, CursorType::Dynamic,
                          LockType::Optimistic);
            counts.documents = requests.recordCount();
            // A run with no requests writes no run log, yet the walk still runs, so such a run can
            // count as walked. The entry opens with 0 successes and no request date; the walk and
            // the closing call below use the same logId.
            if (counts.documents != 0)
                subSaveRunLog(*publish, 0, logId, zeroDate(), QString(), localNow(s.system));
            progress(s, target,
                     QLatin1String("Number of Documents to Publish=") +
                         QString::number(counts.documents));
            RequestClaims claims(requestsTable.connection(), requestsTable.name());
            RequestWalk walk(c, fieldMaps, *publish, target, logId, *pipeline);
            walk.setMainConnection(&requestsTable.connection());
            if (claims.active()) walk.setClaims(&claims);
            // The results are copied only once the walk has returned. When it throws, walked stays
            // false, which marks the requests as still pending.
            counts.walked = walk.run(requests);
            counts.successes = walk.counts().successes;
            counts.failures = walk.counts().failures;
            counts.byOutcome = walk.counts().byOutcome;
            counts.exported = walk.counts().exported;
            counts.skipped = walk.counts().skipped;
            requests.close();
            if (counts.documents != 0)
                subSaveRunLog(*publish, counts.successes, logId, walk.lastRequestDate(),
                              walk.lastRequestBy(), localNow(s.system));
        } catch (const DbError& e) {
            // A missing request table gets a message box of its own besides the failure line that
            // every DbError here gets.
            if (e.kind() == DbErrorKind::TableNotFound)
                s.messages->show(
                    QString(),
                    QStringLiteral("The DataSet selected is not setup for publisher\r\n"
                                   "The PublishRequest Table is missing"),
                    MsgIcon::Critical, MsgButtons::Ok);
            failure(s, target, runErrorLine(e.description(), localNow(s.system)));
        }
        // Needed for the path through the catch, where the close inside the try was not reached.
        requests.close();
        publish->close();
    }
    progress(s, target,
             QLatin1String("Publish Complete Success=") + QString::number(counts.successes) +
                 QLatin1String(" Fail=") + QString::number(counts.failures));
    return counts;
}

}  // namespace vpub
