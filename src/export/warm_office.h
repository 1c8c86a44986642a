#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "export/kept_program.h"

namespace vpub {

class EventPump;
class OfficeInstance;

// One office-suite instance kept running and handed one document after another through its
// automation interface (by our helper "vpub-office-print"), so that a document does not pay for
// starting the suite. It exports a document with the suite's own PDF export, or prints it to
// PostScript. The instance has a profile of its own, made from the same seeded template
// as a per-document print, so that it prints the same pages. A document that outlives its time
// kills the instance with its process group, and an instance that crashes fails only the
// document in hand: the next document starts a new one. The instance is also replaced after a
// number of documents and when its resident memory passes a limit, which keeps a long run from
// carrying whatever the suite leaks.
class WarmOffice {
public:
    struct Options {
        QString helperProgram;  // the helper; see fnOfficeHelperProgram
        QString officeProgram;
        int restartAfter = 200;           // documents per instance; 0 or less: no limit
        qint64 memoryLimitKiB = 1 << 20;  // resident memory of the instance; 0: no limit
        int startTimeOutMs = 120000;      // until the instance takes jobs
    };
    // Fills a new, empty profile folder for an instance; "" when done, else why not.
    using ProfileMaker = std::function<QString(const QString& profile)>;

    WarmOffice(Options options, ProfileMaker makeProfile);
    ~WarmOffice();
    WarmOffice(const WarmOffice&) = delete;
    WarmOffice& operator=(const WarmOffice&) = delete;

    // What printing one document came to.
    struct Printed {
        bool timedOut = false;  // killed after `timeOutMs`
        bool stopped = false;   // the program was asked to stop
        QString failure;        // "" when the instance says it printed
        int pages = -1;         // the pages the suite says its PDF export drew; -1: not said
    };

    // Prints `input` into the file `output` (on `printer` when it is not empty). std::nullopt
    // when no instance can be kept (the interface or the helper is missing, or the instance
    // does not come up): the caller then prints with a process of its own, as it does for every
    // document after that; unavailableReason() says why.
    std::optional<Printed> print(const QString& input, const QString& output,
                                 const QString& printer, int timeOutMs, EventPump* pump);
    // Writes `input` into the PDF file `output` with the suite's own PDF export for the
    // document's kind; std::nullopt as for print().
    std::optional<Printed> exportPdf(const QString& input, const QString& output, int timeOutMs,
                                     EventPump* pump);

    const QString& unavailableReason() const { return supervisor_.unavailableReason(); }
    // The line that says the kept instance is not used, once: "" when there is none or it was
    // already taken.
    QString takeFallbackNotice() { return supervisor_.takeFallbackNotice(); }

    // The process id of the running office instance (0: none runs).
    qint64 officePid() const;
    // How many instances this object has started.
    int starts() const { return supervisor_.starts(); }

    // Ends the running instance, if any; the next document starts a new one.
    void restart() { supervisor_.restart(); }

private:
    WarmOffice(std::unique_ptr<OfficeInstance> instance, const Options& options);
    std::optional<Printed> runJob(const QByteArray& job, int timeOutMs, EventPump* pump);

    OfficeInstance* instance_;  // owned by the supervisor
    KeptSupervisor supervisor_;
};

// The helper that drives a kept office instance: the tools' own when they name one, else
// "vpub-office-print" beside the running program, else in ../libexec/vpublisher.
QString fnOfficeHelperProgram(const QString& named);

}  // namespace vpub
