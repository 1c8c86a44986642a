#include "platform/process.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

#include "platform/event_pump.h"

namespace vpub {

ProcessOutcome runAndWait(const ProcessRequest& request, EventPump* pump) {
    ProcessOutcome out;
    QProcess proc;
    proc.setProgram(request.program);
    proc.setArguments(request.arguments);
    if (!request.workingFolder.isEmpty()) proc.setWorkingDirectory(request.workingFolder);
    // The database password is the publisher's alone: no converter or office program needs it,
    // and a child's environment can be read by whoever can read its process.
    QProcessEnvironment environment =
        request.environment ? *request.environment : QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PLEXORA_DB_PASSWORD"));
    proc.setProcessEnvironment(environment);
    if (request.ownProcessGroup) proc.setChildProcessModifier([] { ::setpgid(0, 0); });
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(30000)) {
        out.errorText = proc.errorString();
        return out;
    }
    out.started = true;
    out.pid = proc.processId();
    if (request.onStarted) request.onStarted(out.pid);

    QElapsedTimer clock;
    clock.start();
    while (!proc.waitForFinished(50)) {
        if (proc.state() == QProcess::NotRunning) break;
        if (pump) pump->processEvents();
        if (request.timeoutMs > 0 && clock.elapsed() > request.timeoutMs) {
            if (request.ownProcessGroup) ::kill(-static_cast<pid_t>(out.pid), SIGKILL);
            proc.kill();
            proc.waitForFinished(5000);
            out.timedOut = true;
            out.errorText = QStringLiteral("Timed Out");
            out.stdOut = proc.readAllStandardOutput();
            out.stdErr = proc.readAllStandardError();
            return out;
        }
    }
    out.finished = true;
    out.crashed = proc.exitStatus() == QProcess::CrashExit;
    out.exitCode = proc.exitCode();
    if (out.crashed) out.errorText = proc.errorString();
    out.stdOut = proc.readAllStandardOutput();
    out.stdErr = proc.readAllStandardError();
    return out;
}

}  // namespace vpub
