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
// crashes it fails alone: the next job starts a new one. The program may read and write only the
// folders it was started for (-dSAFER); a job in other folders starts a new one. It is also
// replaced once its resident memory passes a limit.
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
        // The PDF to write: a partial file of this process (partialFilePrefix("vpub")), the only
        // files the program may write in its folder.
        QString output;
    };

    // Distils one job and tells how it went as a Ghostscript process of its own would: exit
    // code 0 when it distilled, 1 when the PostScript failed (the interpreter's error line, as
    // "Error: /undefined in foo", among the printed lines), or how the program ended; what it
    // printed for the job in stdOut and stdErr. `onStarted` runs once the job is handed over.
    // std::nullopt when the job cannot go to a kept program (the program does not answer as
    // Ghostscript does, or a folder of the job cannot be named to it): the caller then runs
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
    struct Folders {
        QString program;
        QStringList read;
        QStringList write;
        bool covers(const Folders& job) const;
    };
    bool ensureRunning(const Folders& job, int timeOutMs, EventPump* pump);
    void stop(int graceMs);
    void finishJob(const QList<QByteArray>& words, ProcessOutcome& out);

    qint64 memoryLimitKiB_;
    std::unique_ptr<QTemporaryDir> folder_;  // the idle file's
    std::unique_ptr<LineServer> server_;
    Folders running_;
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
