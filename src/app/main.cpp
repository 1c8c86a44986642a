#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "platform/message_service.h"
#include "startup/main_sequence.h"

namespace {

QStringList argumentsAfterProgram(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    const vpub::CommandLine cl = vpub::parseCommandLine(argumentsAfterProgram(argc, argv));
    if (cl.help) {
        std::fputs(vpub::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("vpublisher %s\n", VPUB_VERSION);
        return 0;
    }
    for (const QString& o : cl.unknownOptions)
        std::fprintf(stderr, "vpublisher: unknown option %s (see --help)\n", qPrintable(o));

    QCoreApplication app(argc, argv);
    vpub::AppState state(std::make_unique<vpub::BatchMessageService>(),
                         std::make_unique<vpub::SystemEnv>());
    state.reporter.echoToStdout = cl.verbose;
    return vpub::Main(state, cl, {});
}
