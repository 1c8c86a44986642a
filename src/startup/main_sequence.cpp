#include "startup/main_sequence.h"

#include "config/list_files.h"
#include "config/settings_file.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"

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
}

}  // namespace

int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor) {
    static SingleInstanceLock lock;
    if (!lock.tryLock()) return kExitStartupEnded;

    const RunValues values = readRunValues(commandLine.argumentText, *state.messages);
    state.blnMatchAny = values.blnMatchAny;
    state.blnDeleteAfterPublish = true;
    buildConfigPaths(state);
    loadConfiguration(state);

    if (values.editor) {
        if (showEditor && showEditor(state)) return kExitSuccess;
        state.messages->show(QString(), QStringLiteral("The editor window cannot be shown"));
        return kExitStartupEnded;
    }
    state.reporter.blnVerbose = false;
    subCloseDown(state);
    return kExitSuccess;
}

void subCloseDown(AppState& state) {
    state.pump.processEvents();
    state.pump.processEvents();
}

}  // namespace vpub
