#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/process.h"

class QTemporaryDir;

namespace vpub {

class EventPump;
class LineServer;
struct ExportContext;

// One Ghostscript kept running with the pdfwrite device and handed one PostScript file after
// another on its standard input, so that a file does not pay for starting the program. Each job
// runs inside save ... restore, so that what a document defines or leaves behind goes with it,
// and ends by switching the output back to an idle file of its own, which completes the job's
// PDF. A job that outlives its time kills the program with its process group, and one that
// crashes it fails alone: the next job starts a new one. The program may read only the folder
// the job's files are put in for the job, and write only the folder its output is taken from
// (-dSAFER, with a TMPDIR of its own): a job never reaches another job's files, nor the
// folders they came from. A job that used global VM, which no restore undoes, is the
// program's last. It is also replaced once its resident memory passes a limit.
class WarmDistiller {
public:
    explicit WarmDistiller(qint64 memoryLimitKiB);  // 0: no limit
    ~WarmDistiller();
    WarmDistiller(const WarmDistiller&) = delete;
    WarmDistiller& operator=(const WarmDistiller&) = delete;

    struct Job {
        QString program;     // Ghostscript, found
        QString postScript;  // absolute paths
        QString jobOptions;  // "" for none
        // The PDF to write: a partial file of this process (partialFilePrefix("vpub")).
        QString output;
    };

    // Distils one job and tells how it went as a Ghostscript process of its own would: exit
    // code 0 when it distilled, 1 when the PostScript failed (the interpreter's error line, as
    // "Error: /undefined in foo", among the printed lines), or how the program ended; what it
    // printed for the job in stdOut and stdErr. `onStarted` runs once the job is handed over.
    // std::nullopt when the job cannot go to a kept program (the program does not answer as
    // Ghostscript does, or the job's files cannot be put in for it): the caller then runs
    // the job as a program of its own; after the first case, every job.
    std::optional<ProcessOutcome> run(const Job& job, int timeOutMs, EventPump* pump,
                                      const std::function<void()>& onStarted);

    const QString& unavailableReason() const { return unavailable_; }
    // The line that says the distiller is not kept running, once: "" when there is none or it
    // was already taken.
    QString takeFallbackNotice();

    // The process id of the running program (0: none runs).
    qint64 pid() const;
    // How many programs this object has started.
    int starts() const { return starts_; }

private:
    // The job's files as the program sees them.
    struct Staged {
        QString postScript;
        QString jobOptions;
        QString output;
    };
    bool ensureRunning(const QString& program, int timeOutMs, EventPump* pump);
    std::optional<Staged> stage(const Job& job);
    void clearStage();
    QString stagePath(const char* sub) const;
    ProcessOutcome talk(const QByteArray& token, int timeOutMs, EventPump* pump,
                        const std::function<void()>& onStarted);
    void stop(int graceMs);
    void finishJob(const QList<QByteArray>& words, ProcessOutcome& out);

    qint64 memoryLimitKiB_;
    std::unique_ptr<QTemporaryDir> folder_;  // the idle file, and the job's files
    std::unique_ptr<LineServer> server_;
    QString runningProgram_;
    QString unavailable_;
    bool noticeTaken_ = false;
    int starts_ = 0;
};

// Keeps one distiller for the export context while it lives, when the context has none and its
// tools keep the distiller running; ends it and clears the context's pointer when it goes.
class WarmDistillerForContext {
public:
    explicit WarmDistillerForContext(ExportContext* context);
    ~WarmDistillerForContext();
    WarmDistillerForContext(const WarmDistillerForContext&) = delete;
    WarmDistillerForContext& operator=(const WarmDistillerForContext&) = delete;

private:
    ExportContext* context_;
    std::unique_ptr<WarmDistiller> distiller_;
};

}  // namespace vpub
