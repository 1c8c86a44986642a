#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vpub {

class EventPump;
class LineServer;

// How one job handed to a kept program came out.
struct KeptReply {
    enum class State {
        Answered,    // the program answered the job
        NotStarted,  // no program could be started for the job (`failure` says why)
        NotTaken,    // the program no longer read its input: the job never reached it
        TimedOut,    // the job outlived its time; the program was killed
        Stopped,     // the run was asked to stop; the program was ended
        Ended,       // the program ended in the middle of the job
    };
    // What becomes of the program after an answered job.
    enum class After {
        Keep,
        End,     // ended, given its grace: the next job starts a new one
        EndNow,  // killed at once: it is not to be trusted with anything more
    };
    State state = State::Answered;
    QByteArray answer;     // Answered: the answer line, without what marks it as the answer
    QByteArray printed;    // the lines printed for the job before its answer
    QByteArray errors;     // what it wrote to its standard error for the job, when kept
    QString failure;       // NotStarted: why
    bool crashed = false;  // Ended: by a signal
    int exitCode = -1;     // Ended: its exit status
    After after = After::Keep;
};

// What starting a kept program came to.
struct KeptStart {
    enum class Outcome {
        Ready,        // it takes jobs
        Failed,       // not for this job (`state`, `reason`); the next job tries again
        Unavailable,  // it cannot be kept running (`reason`): every job runs a program of its own
    };
    Outcome outcome = Outcome::Ready;
    QString reason;
    KeptReply::State state = KeptReply::State::NotStarted;  // Failed: how the job fails
    bool launched = false;  // a process was started (it counts among the starts)
};

// A program kept running for one worker and handed one job after another: the converter, an
// office instance, Ghostscript. What they share (when to start, replace or give up one, and
// the notice that says so) is KeptSupervisor's.
class KeptProgram {
public:
    virtual ~KeptProgram() = default;
    // Starts the program, waiting at most `timeOutMs` (0 or less: no limit) for it to take jobs.
    virtual KeptStart start(int timeOutMs, EventPump* pump) = 0;
    // Whether it runs and can take the next job.
    virtual bool healthy() const = 0;
    // Hands one job over and waits at most `timeOutMs` (0 or less: no limit) for its answer; a
    // job that outlives that kills the program with its process group.
    virtual KeptReply run(const QByteArray& job, int timeOutMs, EventPump* pump) = 0;
    // Closes its input, gives it `graceMs` to end by itself, then kills its process group.
    virtual void stop(int graceMs) = 0;
    // The process whose resident memory counts against the limit (0: none runs).
    virtual qint64 memoryPid() const = 0;
};

// The life cycle of one kept program: started for the first job and again after one that ended
// it; replaced after a number of jobs, once its resident memory passes a limit, and when a job's
// answer says so; and given up for good when it cannot be kept, with one notice that says so.
class KeptSupervisor {
public:
    struct Rules {
        int restartAfter = 0;       // jobs per program; 0 or less: no limit
        qint64 memoryLimitKiB = 0;  // 0: no limit
        int endGraceMs = 2000;      // how long an idle program gets to end by itself
        // The notice shown once when the program cannot be kept, "%1" standing for why ("":
        // none is shown).
        QString fallbackNotice;
    };
    KeptSupervisor(std::unique_ptr<KeptProgram> program, Rules rules);
    ~KeptSupervisor();
    KeptSupervisor(const KeptSupervisor&) = delete;
    KeptSupervisor& operator=(const KeptSupervisor&) = delete;

    // Starts the program unless a healthy one runs. False when the job cannot go to it: with
    // unavailableReason() set for good, else with how the job fails in `failed` (when given).
    bool ensureRunning(int timeOutMs, EventPump* pump, KeptReply* failed = nullptr);
    // Runs one job. std::nullopt when it cannot go to a kept program: for good when
    // unavailableReason() is set, else this job only (a program that no longer read its input
    // was replaced and that one did not read it either). The caller then runs the job with a
    // program of its own.
    std::optional<KeptReply> run(const QByteArray& job, int timeOutMs, EventPump* pump);
    // Ends the running program; the next job starts a new one.
    void restart();

    const QString& unavailableReason() const { return unavailable_; }
    // The notice that the program is not kept running, once: "" when there is none or it was
    // taken already.
    QString takeFallbackNotice();
    // How many programs were started.
    int starts() const { return starts_; }
    KeptProgram& program() { return *program_; }
    const KeptProgram& program() const { return *program_; }

private:
    void afterJob(const KeptReply& reply);

    const std::unique_ptr<KeptProgram> program_;
    const Rules rules_;
    QString unavailable_;
    bool noticeTaken_ = false;
    int starts_ = 0;
    int jobs_ = 0;  // jobs the running program has answered
};

// Reads what a kept program prints for one job until its answer, within `timeOutMs` for the
// whole job (0 or less: no limit): `answerOf` gives a line's answer without what marks it as
// the answer, or std::nullopt for a line printed before it (kept in `printed`). A program that
// times out, is stopped or ends gives the reply that says so.
KeptReply readKeptReply(
    LineServer& server, int timeOutMs, EventPump* pump,
    const std::function<std::optional<QByteArray>(const QByteArray&)>& answerOf);

// The resident memory of a process in KiB (VmRSS); -1 when it cannot be read.
qint64 fnResidentKiB(qint64 pid);

}  // namespace vpub
