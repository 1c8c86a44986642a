#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "export/kept_program.h"
#include "platform/process.h"

namespace vpub {

class DistillerProgram;
class EventPump;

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
        // The PDF to write: a partial file of this process (distillerPartialName).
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

    const QString& unavailableReason() const { return supervisor_.unavailableReason(); }
    // The line that says the distiller is not kept running, once: "" when there is none or it
    // was already taken.
    QString takeFallbackNotice() { return supervisor_.takeFallbackNotice(); }

    // The process id of the running program (0: none runs).
    qint64 pid() const;
    // How many programs this object has started.
    int starts() const { return supervisor_.starts(); }

private:
    explicit WarmDistiller(std::unique_ptr<DistillerProgram> program, qint64 memoryLimitKiB);

    DistillerProgram* program_;  // owned by the supervisor
    KeptSupervisor supervisor_;
};

}  // namespace vpub
