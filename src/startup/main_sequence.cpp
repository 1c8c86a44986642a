#include "startup/main_sequence.h"

#include "config/list_files.h"
#include "config/settings_file.h"
#include "environment/data_sets.h"
#include "environment/startup_sequence.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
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

}  // namespace

int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor) {
    static SingleInstanceLock lock;
    if (!lock.tryLock()) return kExitStartupEnded;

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
    return counts.failures > 0 || !counts.walked ? kExitSomeFailed : kExitSuccess;
}

void subCloseDown(AppState& state) {
    state.pump.processEvents();
    state.env.connections.closeAll();
    state.pump.processEvents();
}

}  // namespace vpub
