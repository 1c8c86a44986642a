/*
 * Performs one publish run inside this process and prints its figures as key=value pairs on a
 * single line. runLayer reads the settings from the data set's folder, opens the main connection,
 * assembles the RunContext and then times subRunPublish alone. The context holds pointers to local
 * objects of runLayer, which therefore have to live until the run is over.
 */
#include "layer_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "environment/database_password.h"
#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "platform/system_env.h"
#include "publish/data_set_documents.h"
#include "publish/publish_run.h"
#include "reporting/reporter.h"

namespace vpub::bench {

namespace {

// Counts the processor time of all threads of this process, but not that of child processes.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// A run that asks anything is not the run being measured: count the questions and show them.
class CountingMessages final : public MessageService {
public:
    int count = 0;
    MsgAnswer show(const QString& title, const QString& text, MsgIcon,
                   MsgButtons buttons) override {
        // Only the first five messages are printed, while the count goes on, so a run that asks
        // for every document does not flood the output.
        if (++count <= 5)
            std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        // Answering with the default lets the run go on without waiting for anyone.
        return defaultAnswer(buttons);
    }
};

PublisherConfig readConfig(const QString& folder) {
    PublisherConfig config;
    const QString ini = folder + QStringLiteral("/central/INIFILES/");
    subReadPublisherSettings(ini + QStringLiteral("Vpublisher.Ini"), config.settings);
    subReadFieldMaps(ini + QStringLiteral("VpubMap.Ini"), config.FieldMaps);
    subReadFileTypes(ini + QStringLiteral("VpubExt.Ini"), config.FileTypes);
    return config;
}

// Fills in the connection settings and opens one connection: the SQLite main file when `odbc` is
// empty, the server otherwise. A failure leaves as a DbError for runLayer to report.
void openMain(DataSetConnections& c, const QString& folder, const QString& odbc,
              const QString& password) {
    c.paths =
        buildDatabasePaths(folder + QStringLiteral("/data"), folder + QStringLiteral("/local"));
    if (odbc.isEmpty()) {
        c.DatabaseType = QStringLiteral("ADOACCESS");
        c.MainConnection = DataSetConnections::sqliteConnection(c.paths.MainDbPath);
        c.MainConnection->open();
        return;
    }
    c.DatabaseType = QStringLiteral("ADOSQL");
    c.ProviderString = odbc;
    c.DatabasePassword = password;
    // serverConnection() takes no arguments, so the type, provider string and password are set on
    // `c` before it is called.
    c.ServerConnection = c.serverConnection();
    c.ServerConnection->open();
}

}  // namespace

int runLayer(const QString& folder, const QString& odbc) {
    SystemEnv system;
    EventPump pump;
    CountingMessages messages;
    Reporter reporter(&system);
    const Services services{&messages, &pump, &system, &reporter};
    const PublisherConfig config = readConfig(folder);
    const QString password =
        loadDatabasePassword(system, folder + QStringLiteral("/VADIVUD.CFG")).password;

    DataSetConnections connections;
    try {
        // Here `odbc` only decides between SQLite and server; the string actually used for
        // connecting comes from the settings read from the folder.
        openMain(connections, folder,
                 odbc.isEmpty() ? QString() : config.settings.SOURCEDB_PROVIDER_STRING, password);
    } catch (const DbError& e) {
        // Exit code 2 means the main database could not be opened, and no line of figures is
        // printed.
        std::fprintf(stderr, "main database: %s\n", qPrintable(e.description()));
        return 2;
    }
    DataSetDocuments documents(connections, services);
    RunContext context;
    context.services = services;
    context.config = &config;
    context.localPath = folder + QStringLiteral("/local");
    context.documents = &documents;
    context.connections = &connections;
    // Each export request gets this fixed result at once, so no converter runs and none of its
    // time enters the figures.
    context.exportDocument = [](const QString&, const QString&, const QString&, ProgressTarget*) {
        return ExportResult{{}, false, QStringLiteral("no export in this benchmark")};
    };

    QElapsedTimer clock;
    clock.start();
    // The process has already used processor time on settings and connecting, so the figure is a
    // difference: 0.08 s before and 0.58 s after give 0.50 s.
    const double cpuBefore = processCpuSeconds();
    const RunCounts counts = subRunPublish(context, false, nullptr);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    // Closing comes after both figures are taken, which keeps its cost out of them.
    connections.closeAll();
    std::printf("seconds=%.6f cpu=%.6f documents=%lld successes=%lld failures=%lld messages=%d\n",
                seconds, cpu, counts.documents, counts.successes, counts.failures, messages.count);
    // One message is enough for exit code 1, even if every document succeeded. Failed documents
    // alone do not change the code; they show in the printed line.
    return messages.count == 0 ? 0 : 1;
}

}  // namespace vpub::bench
