#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace vpub {

class EventPump;
class LineServer;
struct ExportContext;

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

    const QString& unavailableReason() const { return unavailable_; }
    // The line that says the kept instance is not used, once: "" when there is none or it was
    // already taken.
    QString takeFallbackNotice();

    // The process id of the running office instance (0: none runs).
    qint64 officePid() const;
    // How many instances this object has started.
    int starts() const { return starts_; }

    // Ends the running instance, if any; the next document starts a new one.
    void restart();

private:
    std::optional<Printed> runJob(const QByteArray& job, int timeOutMs, EventPump* pump);
    bool ensureRunning(EventPump* pump);
    void stop(int graceMs);
    void afterJob();
    void forgetSocket();

    Options options_;
    ProfileMaker makeProfile_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<LineServer> server_;
    qint64 officePid_ = 0;
    QString socket_;
    QString unavailable_;
    bool noticeTaken_ = false;
    int starts_ = 0;
    int jobs_ = 0;  // documents the running instance has printed
};

// The helper that drives a kept office instance: the tools' own when they name one, else
// "vpub-office-print" beside the running program, else in ../libexec/vpublisher.
QString fnOfficeHelperProgram(const QString& named);

// The resident memory of a process in KiB (VmRSS); -1 when it cannot be read.
qint64 fnResidentKiB(qint64 pid);

// Keeps one office instance for the export context while it lives, when the context has none
// and its tools keep the office running; ends it and clears the context's pointer when it goes.
class WarmOfficeForContext {
public:
    WarmOfficeForContext(ExportContext* context, int restartAfter);
    ~WarmOfficeForContext();
    WarmOfficeForContext(const WarmOfficeForContext&) = delete;
    WarmOfficeForContext& operator=(const WarmOfficeForContext&) = delete;

private:
    ExportContext* context_;
    std::unique_ptr<WarmOffice> office_;
};

}  // namespace vpub
