// bench_editor [REQUESTS]: equal backlogs published as a batch run and as a run from the
// editor, alternately, three times each; prints the best time of each and their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "backlog.h"
#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "editor/status_panel.h"
#include "editor/verbose_window.h"
#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "platform/system_env.h"
#include "publish/data_set_documents.h"
#include "publish/publish_run.h"
#include "reporting/reporter.h"

using namespace vpub;
using namespace vpub::bench;

namespace {

// Reads the three settings files from the place below the data set's folder where makeDataSet is
// expected to have put them, so each run works from the configuration of its own site folder.
PublisherConfig readConfig(const QString& folder) {
    PublisherConfig config;
    const QString ini = folder + QStringLiteral("/central/INIFILES/");
    subReadPublisherSettings(ini + QStringLiteral("Vpublisher.Ini"), config.settings);
    subReadFieldMaps(ini + QStringLiteral("VpubMap.Ini"), config.FieldMaps);
    subReadFileTypes(ini + QStringLiteral("VpubExt.Ini"), config.FileTypes);
    return config;
}

// Besides the time, keeps how much was done: the documents the run counted and, for a run from the
// editor, the lines that ended up in the verbose window.
struct Timing {
    double seconds = 0;
    long long documents = 0;
    int verboseLines = 0;
};

// One run over the backlog; `editor` set: the progress lines go where a run started from the
// editor sends them (the verbose window, on screen, and the status panel).
Timing runOnce(const QString& folder, bool editor) {
    // Everything a run needs is built anew in each call, so no window, connection or count carries
    // over to the next. The order of the declarations matters: the verbose window is given the
    // reporter, and being declared later it is destroyed first.
    SystemEnv system;
    EventPump pump;
    SilentMessageService messages;
    Reporter reporter(&system);
    WorkstationConfig workstation;
    workstation.LocalPath = folder + QStringLiteral("/local");
    std::unique_ptr<VerboseWindowHost> verbose;
    StatusPanel panel(QStringLiteral("lblHelpPanel"));
    // Only the editor's run shows windows and turns on the interactive and verbose output; a batch
    // run leaves the pointer empty and the panel hidden. The difference between the two times is
    // the cost of showing progress.
    if (editor) {
        verbose = std::make_unique<VerboseWindowHost>(reporter, messages, workstation);
        verbose->showWindow();
        panel.show();
        reporter.blnInteractive = true;
        reporter.blnVerbose = true;
    }
    const Services services{&messages, &pump, &system, &reporter};
    const PublisherConfig config = readConfig(folder);

    DataSetConnections connections;
    connections.paths =
        buildDatabasePaths(folder + QStringLiteral("/data"), folder + QStringLiteral("/local"));
    connections.DatabaseType = QStringLiteral("ADOACCESS");
    connections.MainConnection = DataSetConnections::sqliteConnection(connections.paths.MainDbPath);
    connections.MainConnection->open();
    DataSetDocuments documents(connections, services);
    // The context holds plain addresses of objects on this stack frame, so the configuration,
    // documents and connections must stay alive until subRunPublish has returned.
    RunContext context;
    context.services = services;
    context.config = &config;
    context.localPath = workstation.LocalPath;
    context.documents = &documents;
    context.connections = &connections;
    // Stands in for the export of a drawing, so no drawing program is started and none of its time
    // is measured. A call gets an answer with this text in place of a file.
    context.exportDocument = [](const QString&, const QString&, const QString&, ProgressTarget*) {
        return ExportResult{{}, false, QStringLiteral("no export in this benchmark")};
    };

    // Starts after the windows are up, the settings are read and the database is open, and stops
    // before the connections are closed, so the figure holds the run alone.
    QElapsedTimer clock;
    clock.start();
    const RunCounts counts = subRunPublish(context, false, editor ? &panel : nullptr);
    Timing t;
    t.seconds = clock.nsecsElapsed() / 1e9;
    t.documents = counts.documents;
    // The lines are counted after the clock has been read, and while the host still exists. Both
    // tests are needed: a batch run has no host, and a host may have no window.
    if (verbose && verbose->existing()) t.verboseLines = verbose->existing()->grid()->rowCount();
    connections.closeAll();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is made, since the platform is chosen there. A machine
    // without a display then draws off screen, and a platform the user has named is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long requests = argc > 1 ? std::atoll(argv[1]) : 2000;
    QTemporaryDir dir;
    // Each run gets a backlog of its own: UNPUB requests for published documents, each handled
    // in full (its progress lines, its publish row deleted, the request taken off the list).
    int made = 0;
    // A run uses up its requests, so a folder cannot serve twice. The counter gives the six runs
    // the folders site1 to site6, and filling them happens before runOnce starts its clock.
    const auto freshBacklog = [&]() {
        BenchDataSet dataSet = makeDataSet(dir.filePath(QStringLiteral("site%1").arg(++made)));
        fillBacklog(dataSet, requests, BacklogKind::Unpublish);
        return dataSet.folder;
    };
    Timing batch, editor;
    try {
        // Batch and editor take turns, so a machine that slows down or warms up over time affects
        // both alike.
        for (int round = 0; round < 3; ++round) {
            const Timing b = runOnce(freshBacklog(), false);
            const Timing e = runOnce(freshBacklog(), true);
            // The first round is taken as it is, because the empty Timing has 0 seconds and no
            // real run would ever be below that.
            if (round == 0 || b.seconds < batch.seconds) batch = b;
            if (round == 0 || e.seconds < editor.seconds) editor = e;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_editor: %s\n", e.what());
        return 2;
    }
    std::printf("Publish run over %lld requests (best of 3 runs each, alternating)\n",
                batch.documents);
    std::printf("batch run                 %8.3f s\n", batch.seconds);
    std::printf("run from the editor       %8.3f s   (%d lines in the verbose window)\n",
                editor.seconds, editor.verboseLines);
    // The test avoids a division by zero if no batch time was measured. A batch of 2.00 s and an
    // editor run of 2.30 s print 1.15x.
    std::printf("editor vs batch           ratio %5.2fx (goal <= 1.2x)\n",
                batch.seconds > 0 ? editor.seconds / batch.seconds : 0.0);
    return 0;
}
