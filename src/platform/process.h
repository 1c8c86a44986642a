#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <optional>

class QProcess;

namespace vpub {

class EventPump;

struct ProcessOutcome {
    bool started = false;
    bool finished = false;  // ended by itself (normally or by a crash)
    bool timedOut = false;  // stopped by us because the time ran out
    bool crashed = false;   // ended by a signal
    bool stopped = false;   // stopped by us because the program was asked to stop
    int exitCode = -1;
    qint64 pid = 0;
    QString errorText;  // why it could not start, or how it ended badly
    QByteArray stdOut;
    QByteArray stdErr;
    bool ok() const { return finished && !crashed && exitCode == 0; }
};

// How a run that did not succeed ended, in words: why it could not start, the time-out or the
// signal, else its exit status with the last line it wrote on its error output (a program that
// fails at once says why there, and the caller's own reason is only a guess).
QString fnProcessFailure(const ProcessOutcome& outcome);

struct ProcessRequest {
    QString program;  // run directly, never through a shell
    QStringList arguments;
    // Empty: the temporary folder (the run's own folder, which the run makes its TMPDIR; "/"
    // when that is no folder). The folder the program was started from may be one its user
    // cannot enter (an administrator's home after "sudo -u"), and a child that changes back
    // into it fails.
    QString workingFolder;
    int timeoutMs = 0;  // 0 or less: wait as long as it takes
    // Starts the program in a process group of its own, so that a time-out also stops the
    // children it started (a launcher that runs the real program as its child).
    bool ownProcessGroup = false;
    std::optional<QProcessEnvironment> environment;
    std::function<void(qint64 pid)> onStarted;  // told the process id once it runs
};

// Starts a program and waits for it in a polling loop that lets pending events run, so that
// a window stays responsive. A process that outlives its time is killed and reaped; so is one
// that is still running when the program is asked to stop (SIGTERM, SIGINT). A child never
// outlives the program: the system kills it when the program ends, however it ends.
ProcessOutcome runAndWait(const ProcessRequest& request, EventPump* pump);

// Sets up `proc` to run the request's program: its arguments, folder and environment (without
// the database passwords), its own process group when asked, and its end with the program.
void prepareChild(QProcess& proc, const ProcessRequest& request);

// Ends a child that is still running: its process group as well when it has one of its own,
// first asked with `firstSignal`, then forced once the grace time is over.
void endChild(QProcess& proc, qint64 pid, bool group, int firstSignal);

}  // namespace vpub
