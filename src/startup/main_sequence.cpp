#include "startup/main_sequence.h"

#include <csignal>
#include <cstdio>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "environment/data_sets.h"
#include "environment/startup_sequence.h"
#include "environment/workstation_files.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/stop_signal.h"
#include "startup/publish_command.h"

namespace vpub {

namespace {

QString iniPath(const AppState& s, const char* name) {
    return joinPath(joinPath(s.workstation.CentralPath.trimmed(), QStringLiteral("INIFILES")),
                    QString::fromLatin1(name));
}

void buildConfigPaths(AppState& s) {
    s.strSettingsFile = iniPath(s, "Vpublisher.Ini");
    s.strMapFile = iniPath(s, "VpubMap.Ini");
    s.strSelectFile = iniPath(s, "VpubSelect.Ini");
    s.strSelectPlusFile = iniPath(s, "VpubSelectPlus.Ini");
    s.strExtFile = iniPath(s, "VpubExt.Ini");
    s.strPathsFile = iniPath(s, "VpubPaths.Ini");
}

// A file that stops with an error shows it and the next file is still read.
void report(AppState& s, const ReadResult& r) {
    if (!r.error.isEmpty()) s.messages->show(QString(), r.error, MsgIcon::None, MsgButtons::Ok);
}

void loadConfiguration(AppState& s) {
    PublisherConfig& c = s.config;
    report(s, subReadPublisherSettings(s.strSettingsFile, c.settings));
    report(s, subReadFieldMaps(s.strMapFile, c.FieldMaps));
    report(s, subReadSelections(s.strSelectFile, c.Selections));
    report(s, subReadSelections(s.strSelectPlusFile, c.AdditionalSelections));
    report(s, subReadFileTypes(s.strExtFile, c.FileTypes));
    report(s, subReadPathMaps(s.strPathsFile, c.PathMaps));
}

void printLine(const QString& line) {
    std::fprintf(stderr, "vpublisher: %s\n", line.toLocal8Bit().constData());
}

// The private temporary folder, the workstation's lock and this process's own temporary
// folder, before anything else happens; kExitSuccess when all three are there.
int takeWorkstation(AppState& s) {
    const PrivateFolder folder = fnPrivateTempFolder(s.system->variable(QStringLiteral("TMPDIR")));
    if (!folder.ok()) {
        s.messages->show(QStringLiteral("Plexora Publisher"), folder.problem, MsgIcon::Critical);
        return kExitStartupEnded;
    }
    const QString workstation = workstationConfigPath(*s.system);
    s.instanceLock =
        std::make_unique<SingleInstanceLock>(fnLockFolder(*s.system, folder.path), workstation);
    if (!s.instanceLock->tryLock()) {
        // Said on one line only: a scheduler runs the next attempt later.
        printLine(QLatin1String("the workstation ") + workstation +
                  QLatin1String(" is in use by another publisher (") + s.instanceLock->holder() +
                  QLatin1String(", lock ") + s.instanceLock->fileName() +
                  QLatin1String("): try again later"));
        return kExitLocked;
    }
    s.tempFolder = std::make_unique<ProcessTempFolder>(folder.path, true);
    if (!s.tempFolder->ok()) {
        s.messages->show(QStringLiteral("Plexora Publisher"),
                         QLatin1String("No temporary folder can be made in ") + folder.path +
                             QLatin1String(": ") + s.tempFolder->errorString(),
                         MsgIcon::Critical);
        return kExitStartupEnded;
    }
    s.env.privateTempFolder = s.tempFolder->path();
    return kExitSuccess;
}

}  // namespace

int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor) {
    if (const int status = takeWorkstation(state); status != kExitSuccess) return status;

    const RunValues values = readRunValues(commandLine.argumentText, *state.messages);
    state.blnMatchAny = values.blnMatchAny;
    if (subStartup(state.env, state.services()).ended) return kExitStartupEnded;
    if (!values.dataSet.isEmpty()) {
        // The new data set takes effect through a second start-up, whatever the switch said.
        fnChangeDataSet(state.env, values.dataSet, state.services());
        if (subStartup(state.env, state.services()).ended) return kExitStartupEnded;
    }
    state.blnDeleteAfterPublish = true;
    buildConfigPaths(state);
    loadConfiguration(state);

    if (values.editor) {
        if (showEditor && showEditor(state)) return kExitSuccess;
        state.messages->show(QString(), QStringLiteral("The editor window cannot be shown"));
        return kExitStartupEnded;
    }
    state.reporter.blnVerbose = false;
    RunCounts counts;
    try {
        counts = runPublish(state, false, nullptr);
    } catch (const std::exception& e) {
        state.messages->show(QString(), QString::fromUtf8(e.what()));
        counts.failures = 1;
    }
    subCloseDown(state);
    if (stopRequested()) {
        printLine(QLatin1String("stopped by ") +
                  (stopSignal() == SIGINT ? QLatin1String("SIGINT") : QLatin1String("SIGTERM")) +
                  QLatin1String("; the request being handled, if any, is left pending"));
        return 128 + stopSignal();
    }
    return counts.failures > 0 || !counts.walked ? kExitSomeFailed : kExitSuccess;
}

void subCloseDown(AppState& state) {
    state.pump.processEvents();
    state.env.connections.closeAll();
    state.pump.processEvents();
}

}  // namespace vpub
