#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "export/export_context.h"
#include "export/export_result.h"
#include "reporting/held_report.h"

class QThread;

namespace vpub {

class EventPump;

// One document's conversion, done ahead of its request's turn.
struct ConversionJob {
    QString identity;  // the request and its source file, as the run finds them again
    QString source;    // the document's file as stored
    QString boid;
    QString conflictKey;  // jobs with the same key may write the same store file
    bool first = false;   // asked for now: runs before the jobs converted ahead
    bool office = false;  // printed by the office suite
    std::chrono::steady_clock::time_point handedInAt = std::chrono::steady_clock::now();

    // Set by the worker.
    ExportResult result;
    QString storePath;                // where its file belongs in the store ("" none)
    QString stagingPath;              // the name it was written under
    qsizetype linesBeforeStore = -1;  // held entries made before its store path was known
    HeldReport held;

    enum class State { Queued, Running, Done } state = State::Queued;
};

// Converts documents on a pool of worker threads, each with its own copy of the export context
// (and its own kept converter), while the run's thread does the database steps in request
// order. A conversion writes its store file under a temporary name in the store folder; the
// run moves it into place at its request's turn (or removes it). Jobs that may write the same
// store file never run at the same time. Workers live as long as the pipeline, since the
// programs they start end with the thread that started them.
class ConversionPipeline {
public:
    using Convert = std::function<ExportResult(ExportContext& context, const ConversionJob& job,
                                               const QString& workFolder)>;

    // Each worker keeps its own converter and office instance (replaced after
    // `officeRestartAfter` documents) running for as long as it lives.
    ConversionPipeline(int workers, const ExportContext& base, const QString& workFolder,
                       int officeRestartAfter, Convert convert);
    ~ConversionPipeline();
    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;

    int workers() const { return static_cast<int>(threads_.size()); }
    // Starting an office instance costs seconds, more than a few documents take to print in
    // one that runs. So while one worker keeps an instance, the others leave the documents that
    // `usesOffice` names to it, unless the documents waiting for the running instances would
    // take them longer than starting another takes, or one has waited `hold`. Until a start
    // and a document have been timed, the guesses stand for them. Set before handing in work.
    struct OfficeSharing {
        std::function<bool(const QString& source)> usesOffice;
        std::chrono::milliseconds hold{5000};
        std::chrono::milliseconds startGuess{3000};
        std::chrono::milliseconds documentGuess{100};
    };
    void shareOfficeInstances(OfficeSharing sharing);
    // Jobs handed in and not yet taken.
    int waiting() const;
    // Of those, the ones not yet converted.
    int unfinished() const;
    // Hands in the conversion of a request that comes later in the run.
    void submit(const QString& identity, const QString& source, const QString& boid);
    // The first job handed in for `identity`; the jobs before it are dropped (their requests
    // were not reached as expected). Null when there is none.
    std::shared_ptr<ConversionJob> take(const QString& identity);
    // A job for a request that was not converted ahead; it runs before the others.
    std::shared_ptr<ConversionJob> convertNow(const QString& identity, const QString& source,
                                              const QString& boid);
    // Waits for the job (letting window events run while the editor waits, and `whileWaiting`
    // hand in more work while a slow job holds the run up).
    void waitFor(const ConversionJob& job, EventPump* pump,
                 const std::function<void()>& whileWaiting = {});
    // The job's store file was moved into place or is to go: its temporary file is removed if
    // it is still there.
    static void discard(const ConversionJob& job);

    // The key that tells which documents may write the same store file: store files are named
    // after the source file, without regard to letter case.
    static QString conflictKeyFor(const QString& source);

private:
    using Clock = std::chrono::steady_clock;
    void work(int worker);
    // Under the lock. When a job is left for later, `wakeAt` says when to look again.
    std::shared_ptr<ConversionJob> nextRunnable(int worker,
                                                std::optional<Clock::time_point>& wakeAt);
    bool leavesOfficeWork(std::size_t worker) const;         // under the lock
    void timeOfficeJob(bool started, Clock::duration took);  // under the lock
    std::shared_ptr<ConversionJob> makeJob(const QString& identity, const QString& source,
                                           const QString& boid) const;

    const ExportContext base_;
    const QString workFolder_;
    const int officeRestartAfter_;
    const Convert convert_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<ConversionJob>> handedIn_;  // not yet taken, in request order
    std::vector<std::shared_ptr<ConversionJob>> queued_;   // not yet started
    std::vector<QString> runningKeys_;
    OfficeSharing sharing_;
    double startMs_ = 0;     // an instance's start with its first document, as last timed
    double documentMs_ = 0;  // a document printed in a running instance, as guessed or timed
    std::deque<double> documentTimes_;  // the last ones timed
    std::vector<char> keepsOffice_;     // per worker: it has an office instance to print in
    bool officeUnavailable_ = false;    // a worker found that no instance can be kept
    bool ending_ = false;
    long long staged_ = 0;
    std::vector<QThread*> threads_;
};

}  // namespace vpub
