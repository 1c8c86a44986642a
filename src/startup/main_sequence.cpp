#include "startup/main_sequence.h"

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

}  // namespace

int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor) {
    static SingleInstanceLock lock;
    if (!lock.tryLock()) return kExitStartupEnded;

    const RunValues values = readRunValues(commandLine.argumentText, *state.messages);
    state.blnMatchAny = values.blnMatchAny;
    state.blnDeleteAfterPublish = true;
    buildConfigPaths(state);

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
