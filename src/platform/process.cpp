#include "platform/process.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "platform/event_pump.h"
#include "platform/local_time.h"
#include "platform/stop_signal.h"

namespace vpub {

namespace {

constexpr int kStopGraceMs = 2000;
constexpr int kSaidMaxChars = 300;

}  // namespace

QString fnProcessFailure(const ProcessOutcome& outcome) {
    if (!outcome.started || outcome.timedOut || outcome.stopped || outcome.crashed)
        return outcome.errorText;
    QString text = QStringLiteral("exit status %1").arg(outcome.exitCode);
    const QStringList lines =
        QString::fromLocal8Bit(outcome.stdErr).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString said = line->trimmed();
        if (said.isEmpty()) continue;
        text += QLatin1String(": ") + said.left(kSaidMaxChars);
        break;
    }
    return text;
}

void endChild(QProcess& proc, qint64 pid, bool group, int firstSignal) {
    const pid_t target = group ? -static_cast<pid_t>(pid) : static_cast<pid_t>(pid);
    ::kill(target, firstSignal);
    if (firstSignal != SIGKILL && proc.waitForFinished(kStopGraceMs)) {
        if (group) ::kill(target, SIGKILL);  // what the child left of its group
        return;
    }
    ::kill(target, SIGKILL);
    proc.kill();
    proc.waitForFinished(5000);
}

void prepareChild(QProcess& proc, const ProcessRequest& request) {
    // A path with a folder in it is taken from where the program was started, not from the
    // child's working folder.
    proc.setProgram(request.program.contains(QLatin1Char('/'))
                        ? QFileInfo(request.program).absoluteFilePath()
                        : request.program);
    proc.setArguments(request.arguments);
    QString folder = request.workingFolder;
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
        if (!QFileInfo(folder).isDir()) folder = QStringLiteral("/");
    }
    proc.setWorkingDirectory(folder);
    // The database password is the publisher's alone: no converter or office program needs it,
    // and a child's environment can be read by whoever can read its process.
    QProcessEnvironment environment =
        request.environment ? *request.environment : QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PLEXORA_DB_PASSWORD"));
    environment.remove(QStringLiteral("PLEXORA_PUBLISH_DB_PASSWORD"));
    fnRemoveOwnTimeZone(environment);
    proc.setProcessEnvironment(environment);
    const pid_t parent = ::getpid();
    const bool ownGroup = request.ownProcessGroup;
    proc.setChildProcessModifier([parent, ownGroup] {
        if (ownGroup) ::setpgid(0, 0);
        // The child ends with the program, even when the program is killed outright; a parent
        // that ended before this line was reached is seen by the changed parent id.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
}

namespace {

void readOutput(QProcess& proc, ProcessOutcome& out) {
    out.stdOut = proc.readAllStandardOutput();
    out.stdErr = proc.readAllStandardError();
}

}  // namespace

ProcessOutcome runAndWait(const ProcessRequest& request, EventPump* pump) {
    ProcessOutcome out;
    QProcess proc;
    prepareChild(proc, request);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(30000)) {
        out.errorText = proc.errorString();
        return out;
    }
    out.started = true;
    out.pid = proc.processId();
    if (request.onStarted) request.onStarted(out.pid);
    const bool ownGroup = request.ownProcessGroup;

    QElapsedTimer clock;
    clock.start();
    while (!proc.waitForFinished(50)) {
        if (proc.state() == QProcess::NotRunning) break;
        if (stopRequested()) {
            endChild(proc, out.pid, ownGroup, SIGTERM);
            out.stopped = true;
            out.errorText = QStringLiteral("Stopped by signal %1").arg(stopSignal());
            readOutput(proc, out);
            return out;
        }
        if (pump) pump->processEvents();
        if (request.timeoutMs > 0 && clock.elapsed() > request.timeoutMs) {
            endChild(proc, out.pid, ownGroup, SIGKILL);
            out.timedOut = true;
            out.errorText = QStringLiteral("Timed Out");
            readOutput(proc, out);
            return out;
        }
    }
    out.finished = true;
    out.crashed = proc.exitStatus() == QProcess::CrashExit;
    out.exitCode = proc.exitCode();
    if (out.crashed) out.errorText = proc.errorString();
    readOutput(proc, out);
    return out;
}

}  // namespace vpub
