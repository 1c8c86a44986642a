#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "export/export_context.h"
#include "export/export_result.h"
#include "reporting/held_report.h"
#include "reporting/reporter.h"

namespace vpub {

class EventPump;

// One document's conversion, handed in at its request's turn in the reading and taken back,
// converted, at its turn in the writing.
struct ConversionJob {
    QString source;  // the document's file as stored
    QString boid;
    QString conflictKey;  // jobs with the same key may write the same store file
    bool office = false;  // printed by the office suite
    std::chrono::steady_clock::time_point handedInAt;

    // Set by the worker.
    ExportResult result;
    QString storePath;                // where its file belongs in the store ("" none)
    QString stagingPath;              // the name it was written under
    qsizetype linesBeforeStore = -1;  // held entries made before its store path was known
    HeldReport held;

    enum class State { Queued, Running, Done } state = State::Queued;
};

// Converts documents on a pool of worker threads, all reading the run's one export context and
// each with its own kept programs, while the run's thread reads the requests ahead and does the
// database steps in request order. A conversion writes its store file under a temporary name in
// the store folder; the run moves it into place at its request's turn (or removes it). Jobs
// that may write the same store file never run at the same time. Workers live as long as the
// pipeline, since the programs they start end with the thread that started them.
//
// With no workers, the thread that waits for a job converts it (with a worker's calls and kept
// programs of its own): for export functions that must run on the run's own thread.
class ConversionPipeline {
public:
    using Convert = std::function<ExportResult(ExportCall& call, const ConversionJob& job,
                                               const QString& workFolder)>;
    using TimePoint = std::chrono::steady_clock::time_point;
    // The time the scheduler goes by (when jobs were handed in, how long office work takes).
    using Now = std::function<TimePoint()>;

    // Each worker keeps its own converter and office instance (replaced after
    // `officeRestartAfter` documents) running for as long as it lives. `now` (default: the
    // steady clock) must be safe to call from any thread.
    // The workers' calls start from the run's `context` and `services` (their reporters copies
    // of the one there, which stays the run thread's own).
    ConversionPipeline(int workers, const ExportContext& context, const Services& services,
                       const QString& workFolder, int officeRestartAfter, Convert convert,
                       Now now = {});
    ~ConversionPipeline();
    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;

    // Worker threads (0: jobs are converted by the thread that waits for them).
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
    // A clock given to the pipeline moved on by itself: the jobs left for a running office
    // instance are looked at again.
    void clockMoved();
    // Jobs handed in and not yet given back.
    int waiting() const;
    // Of those, the ones not yet converted.
    int unfinished() const;
    // Hands in a document's conversion; jobs start in the order they were handed in, as far
    // as their store files and the office instances allow.
    std::shared_ptr<ConversionJob> submit(const QString& source, const QString& boid);
    // Waits for the job (letting window events run while the editor waits, and `whileWaiting`
    // hand in more work while a slow job holds the run up).
    void waitFor(ConversionJob& job, EventPump* pump,
                 const std::function<void()>& whileWaiting = {});
    // Gives a job back: one that has not started never will, and its temporary file (if it
    // is still there) is removed once it is done, at the latest when the pipeline ends.
    void giveBack(const std::shared_ptr<ConversionJob>& job);
    // The job's store file was moved into place or is to go: its temporary file is removed if
    // it is still there.
    static void discard(const ConversionJob& job);

    // The key that tells which documents may write the same store file: store files are named
    // after the source file, without regard to letter case.
    static QString conflictKeyFor(const QString& source);

private:
    class Worker;
    void work(int worker);
    // Converts `job` (taken from the queue under the lock) with a call of the worker's.
    void convert(Worker& worker, std::size_t index, ConversionJob& job, long long number);
    // Under the lock. When a job is left for later, `wakeAt` says when to look again.
    std::shared_ptr<ConversionJob> nextRunnable(int worker, std::optional<TimePoint>& wakeAt);
    // Under the lock: marks the job as running on `index`; its number names its temporary file.
    long long start(std::size_t index, ConversionJob& job, bool keepsOffice);
    bool leavesOfficeWork(std::size_t worker) const;             // under the lock
    void timeOfficeJob(bool started, TimePoint::duration took);  // under the lock

    const ExportContext run_;
    const Services services_;
    const QString workFolder_;
    const int officeRestartAfter_;
    const Reporter baseReporter_;  // what each worker's reporter starts as
    const Convert convert_;
    const Now now_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<ConversionJob>> handedIn_;    // not yet given back, in order
    std::vector<std::shared_ptr<ConversionJob>> givenBack_;  // given back while running
    std::vector<std::shared_ptr<ConversionJob>> queued_;     // not yet started
    std::vector<QString> runningKeys_;
    const ConversionJob* awaited_ = nullptr;  // the job the run waits for last (compared only)
    OfficeSharing sharing_;
    double startMs_ = 0;     // an instance's start with its first document, as last timed
    double documentMs_ = 0;  // a document printed in a running instance, as guessed or timed
    std::deque<double> documentTimes_;  // the last ones timed
    std::vector<char> keepsOffice_;     // per worker: it has an office instance to print in
    bool officeUnavailable_ = false;    // a worker found that no instance can be kept
    bool ending_ = false;
    long long staged_ = 0;
    std::unique_ptr<Worker> here_;  // converts on the waiting thread when there are no workers
    std::vector<std::jthread> threads_;
};

}  // namespace vpub
