#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "editor/dialog_messages.h"
#include "editor/editor_entry.h"
#include "platform/local_time.h"
#include "platform/message_service.h"
#include "platform/stop_signal.h"
#include "startup/main_sequence.h"

namespace {

QStringList argumentsAfterProgram(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Deciding the run mode must not show anything: Main reads the values again and reports.
class SilentMessages final : public vpub::MessageService {
public:
    vpub::MsgAnswer show(const QString&, const QString&, vpub::MsgIcon,
                         vpub::MsgButtons buttons) override {
        return vpub::defaultAnswer(buttons);
    }
};

bool editorChosen(const vpub::CommandLine& cl) {
    SilentMessages silent;
    return vpub::readRunValues(cl.argumentText, silent).editor;
}

bool platformHasDisplay(const QString& platform) {
    if (platform == QLatin1String("xcb")) return !qEnvironmentVariableIsEmpty("DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")))
        return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return true;  // offscreen, vnc, linuxfb, ... need no display server
}

// Whether Qt can open the editor's window: without a display it would abort the program.
bool displayAvailable() {
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platforms.trimmed().isEmpty())
        return !qEnvironmentVariableIsEmpty("DISPLAY") ||
               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A list of platforms to try in turn, each with options after ":".
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (platformHasDisplay(entry.section(QLatin1Char(':'), 0, 0).trimmed())) return true;
    return false;
}

int runEditor(int argc, char** argv, const vpub::CommandLine& cl, vpub::EditorOptions options) {
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(VPUB_VERSION));
    vpub::AppState state(std::make_unique<vpub::DialogMessageService>(),
                         std::make_unique<vpub::SystemEnv>());
    state.conversionJobs = cl.jobs;
    vpub::EditorLauncher editor(std::move(options));
    const int status = vpub::Main(state, cl, editor.showEditorFn());
    return editor.window() ? app.exec() : status;
}

int runBatch(int argc, char** argv, const vpub::CommandLine& cl) {
    QCoreApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(VPUB_VERSION));
    vpub::AppState state(std::make_unique<vpub::BatchMessageService>(),
                         std::make_unique<vpub::SystemEnv>());
    state.reporter.echoToStdout = cl.verbose;
    state.conversionJobs = cl.jobs;
    return vpub::Main(state, cl, {});
}

}  // namespace

int main(int argc, char** argv) {
    vpub::fnReadLocalTimeZoneOnce();
    QStringList args = argumentsAfterProgram(argc, argv);
    vpub::EditorOptions editorOptions = vpub::takeEditorOptions(args);
    const vpub::CommandLine cl = vpub::parseCommandLine(args);
    if (cl.help) {
        std::fputs(qPrintable(vpub::helpText() + vpub::editorHelpText()), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("vpublisher %s\n", VPUB_VERSION);
        return 0;
    }
    if (!cl.unknownOptions.isEmpty()) {
        // Nothing is done: a mistyped option must not start a run.
        for (const QString& o : cl.unknownOptions)
            std::fprintf(stderr, "vpublisher: unknown option %s\n", qPrintable(o));
        std::fputs(qPrintable(vpub::usageText()), stderr);
        return vpub::kExitUsage;
    }
    // A service being stopped or a Ctrl+C ends a batch run between steps, not in the middle of
    // one; taken before the first line is written, as whoever waits for that line may stop it.
    if (!editorChosen(cl)) vpub::installStopSignalHandlers();
    if (::geteuid() == 0)
        std::fputs(
            "vpublisher: warning: running as root, so any file a request names is published, "
            "whoever may read it; run the publisher as its own user\n",
            stderr);
    if (!cl.check && editorChosen(cl)) {
        // Said before anything is taken, the workstation's lock included.
        if (!displayAvailable()) {
            std::fputs(
                "vpublisher: the editor (/SHOW) needs a display: set DISPLAY, or "
                "QT_QPA_PLATFORM=offscreen to draw without one\n",
                stderr);
            return vpub::kExitStartupEnded;
        }
        return runEditor(argc, argv, cl, std::move(editorOptions));
    }
    return runBatch(argc, argv, cl);
}
