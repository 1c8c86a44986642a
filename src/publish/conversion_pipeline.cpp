#include "publish/conversion_pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "export/kept_programs.h"
#include "export/path_text.h"
#include "export/warm_office.h"
#include "platform/event_pump.h"
#include "platform/files.h"

namespace vpub {

// What one worker converts with: the run's export context, its own reporter, kept converter,
// office instance, distiller and office suite versions; each job's call sends its lines and
// messages to the job. Made and ended on the thread that converts, since the programs it starts
// end with that thread.
class ConversionPipeline::Worker {
public:
    Worker(const ExportContext& run, const Services& services, const Reporter& baseReporter,
           int officeRestartAfter)
        : reporter(baseReporter),
          call(withOwnServices(run, services)),
          kept(call, officeRestartAfter) {
        call.services.reporter = &reporter;
    }
    // An instance that cannot be kept leaves every worker printing on its own.
    bool keepsOffice() const {
        return call.warmOffice && call.warmOffice->unavailableReason().isEmpty();
    }

    Reporter reporter;
    ExportCall call;  // what each job's call starts from
    const KeptPrograms kept;

private:
    // No window events are let through from a worker: they belong to the run's thread.
    static ExportCall withOwnServices(const ExportContext& run, const Services& services) {
        ExportCall call(run);
        call.services = services;
        call.services.pump = nullptr;
        call.services.messages = nullptr;
        return call;
    }
};

ConversionPipeline::ConversionPipeline(int workers, const ExportContext& run,
                                       const Services& services, const QString& workFolder,
                                       int officeRestartAfter, Convert convert, Now now)
    : run_(run),
      services_(services),
      workFolder_(workFolder),
      officeRestartAfter_(officeRestartAfter),
      // Copied here, on the run's thread: the run's own reporter changes while workers start.
      baseReporter_(services.reporter ? *services.reporter : Reporter()),
      convert_(std::move(convert)),
      now_(now ? std::move(now) : Now([] { return std::chrono::steady_clock::now(); })) {
    const int count = std::max(0, workers);
    keepsOffice_.assign(static_cast<std::size_t>(std::max(1, count)), 0);
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
}

ConversionPipeline::~ConversionPipeline() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        queued_.clear();
    }
    changed_.notify_all();
    // A running conversion ends by itself (or at once when the run was asked to stop).
    threads_.clear();
    here_.reset();
    for (const auto& job : handedIn_) discard(*job);
    for (const auto& job : givenBack_) discard(*job);
}

int ConversionPipeline::waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(handedIn_.size());
}

int ConversionPipeline::unfinished() const {
    const std::lock_guard lock(mutex_);
    // Office documents left to a running instance do not hold back the work of the others.
    const bool instanceRuns =
        std::find(keepsOffice_.begin(), keepsOffice_.end(), 1) != keepsOffice_.end();
    return static_cast<int>(std::count_if(handedIn_.begin(), handedIn_.end(), [&](const auto& job) {
        return job->state == ConversionJob::State::Running ||
               (job->state == ConversionJob::State::Queued && !(job->office && instanceRuns));
    }));
}

QString ConversionPipeline::conflictKeyFor(const QString& source) {
    QString folder, fileName, stem, extension;
    subSplitPath(source, folder, fileName, stem, extension);
    return fnStoreFileName(stem, QString()).toCaseFolded();
}

void ConversionPipeline::shareOfficeInstances(OfficeSharing sharing) {
    const std::lock_guard lock(mutex_);
    sharing_ = std::move(sharing);
    startMs_ = double(sharing_.startGuess.count());
    documentMs_ = double(sharing_.documentGuess.count());
}

std::shared_ptr<ConversionJob> ConversionPipeline::submit(const QString& source,
                                                          const QString& boid) {
    auto job = std::make_shared<ConversionJob>();
    job->source = source;
    job->boid = boid;
    job->conflictKey = conflictKeyFor(source);
    job->handedInAt = now_();
    {
        const std::lock_guard lock(mutex_);
        job->office = sharing_.usesOffice && sharing_.usesOffice(source);
        handedIn_.push_back(job);
        queued_.push_back(job);
    }
    changed_.notify_all();
    return job;
}

void ConversionPipeline::clockMoved() {
    // Under the lock, so that a worker between looking at the queue and waiting sees it.
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void ConversionPipeline::giveBack(const std::shared_ptr<ConversionJob>& job) {
    bool done = false;
    {
        const std::lock_guard lock(mutex_);
        std::erase(handedIn_, job);
        // One that has not started never will: it counts as done, with nothing made.
        if (std::erase(queued_, job) != 0) job->state = ConversionJob::State::Done;
        done = job->state == ConversionJob::State::Done;
        // One that still runs leaves its temporary file to the end of the pipeline.
        if (!done) givenBack_.push_back(job);
    }
    if (done) discard(*job);
}

void ConversionPipeline::waitFor(ConversionJob& job, EventPump* pump,
                                 const std::function<void()>& whileWaiting) {
    if (threads_.empty()) {
        // No workers: the job converts here, when its turn comes.
        std::shared_ptr<ConversionJob> mine;
        long long number = 0;
        {
            const std::lock_guard lock(mutex_);
            const auto it = std::find_if(queued_.begin(), queued_.end(),
                                         [&](const auto& queued) { return queued.get() == &job; });
            if (it != queued_.end()) {
                mine = *it;
                queued_.erase(it);
                if (!here_)
                    here_ = std::make_unique<Worker>(run_, services_, baseReporter_,
                                                     officeRestartAfter_);
                number = start(0, job, here_->keepsOffice());
            }
        }
        if (mine) convert(*here_, 0, job, number);
    }
    std::unique_lock lock(mutex_);
    awaited_ = &job;
    if (job.state == ConversionJob::State::Queued) {
        // The run waits for it: it starts before the jobs handed in after it (an Office
        // document still waits for a running instance while that pays).
        const auto it = std::find_if(queued_.begin(), queued_.end(),
                                     [&](const auto& queued) { return queued.get() == &job; });
        if (it != queued_.end()) std::rotate(queued_.begin(), it, it + 1);
    }
    while (job.state != ConversionJob::State::Done) {
        if (!pump && !whileWaiting) {
            changed_.wait(lock);
            continue;
        }
        // Woken when any job ends, which is when there is room for more work ahead.
        changed_.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        if (pump) pump->processEvents();
        if (whileWaiting) whileWaiting();
        lock.lock();
    }
}

void ConversionPipeline::discard(const ConversionJob& job) {
    if (!job.stagingPath.isEmpty() && QFileInfo::exists(job.stagingPath))
        QFile::remove(job.stagingPath);
}

std::shared_ptr<ConversionJob> ConversionPipeline::nextRunnable(int worker,
                                                                std::optional<TimePoint>& wakeAt) {
    const auto self = static_cast<std::size_t>(worker);
    const bool leaveOffice = leavesOfficeWork(self);
    const TimePoint now = now_();
    const auto free = [&](const auto& job) {
        return std::find(runningKeys_.begin(), runningKeys_.end(), job->conflictKey) ==
               runningKeys_.end();
    };
    // The worker that keeps an instance prints the Office documents first, as the others
    // leave them to it; the job the run waits for still goes before them.
    auto it = queued_.end();
    if (keepsOffice_[self] && !queued_.empty() && queued_.front().get() != awaited_)
        it = std::find_if(queued_.begin(), queued_.end(),
                          [&](const auto& job) { return job->office && free(job); });
    if (it == queued_.end())
        it = std::find_if(queued_.begin(), queued_.end(), [&](const auto& job) {
            if (!free(job)) return false;
            if (leaveOffice && job->office) {
                const TimePoint until = job->handedInAt + sharing_.hold;
                if (now < until) {
                    wakeAt = wakeAt ? std::min(*wakeAt, until) : until;
                    return false;
                }
            }
            return true;
        });
    if (it == queued_.end()) return nullptr;
    auto job = *it;
    queued_.erase(it);
    return job;
}

bool ConversionPipeline::leavesOfficeWork(std::size_t worker) const {
    if (officeUnavailable_ || keepsOffice_[worker]) return false;
    const auto keepers = std::count(keepsOffice_.begin(), keepsOffice_.end(), 1);
    if (keepers == 0) return false;
    const auto waiting =
        std::count_if(queued_.begin(), queued_.end(), [](const auto& job) { return job->office; });
    return double(waiting) * documentMs_ / double(keepers) <= startMs_;
}

void ConversionPipeline::timeOfficeJob(bool started, TimePoint::duration took) {
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    if (started) {
        startMs_ = ms;
    } else {
        // The median of the last few: the first document of each kind in a new instance
        // loads the suite's module for it and takes many times as long as the others.
        documentTimes_.push_back(ms);
        if (documentTimes_.size() > 9) documentTimes_.pop_front();
        if (documentTimes_.size() >= 3) {
            std::vector<double> sorted(documentTimes_.begin(), documentTimes_.end());
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            documentMs_ = sorted[sorted.size() / 2];
        }
    }
}

long long ConversionPipeline::start(std::size_t index, ConversionJob& job, bool keepsOffice) {
    // The instance this worker is about to start counts at once, so that two workers do not
    // both start one for the first Office documents of a run.
    if (job.office) keepsOffice_[index] = keepsOffice;
    job.state = ConversionJob::State::Running;
    runningKeys_.push_back(job.conflictKey);
    return ++staged_;
}

void ConversionPipeline::work(int worker) {
    Worker self(run_, services_, baseReporter_, officeRestartAfter_);
    const auto index = static_cast<std::size_t>(worker);
    for (;;) {
        std::shared_ptr<ConversionJob> job;
        long long number = 0;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (ending_) return;
                std::optional<TimePoint> wakeAt;
                if ((job = nextRunnable(worker, wakeAt))) break;
                // Woken by a change, or once the clock should have passed `wakeAt` (a clock
                // that is moved by hand says so through clockMoved()).
                if (wakeAt)
                    changed_.wait_for(lock, *wakeAt - now_());
                else
                    changed_.wait(lock);
            }
            number = start(index, *job, self.keepsOffice());
        }
        convert(self, index, *job, number);
    }
}

void ConversionPipeline::convert(Worker& worker, std::size_t index, ConversionJob& j,
                                 long long number) {
    // This job's call: the worker's programs, the job's lines and messages, and its store file
    // written under a temporary name, which the run checks and moves into place at the
    // request's turn.
    ExportCall call = worker.call;
    worker.reporter.holdIn(&j.held);
    call.services.messages = &j.held;
    call.storeGuard = [&j](const QString& storePath) {
        j.storePath = storePath;
        j.linesBeforeStore = j.held.size();
        return QString();
    };
    call.stageStoreFile = [&j, number](const QString& storePath) {
        const QFileInfo final(storePath);
        j.stagingPath = final.absolutePath() + QLatin1Char('/') +
                        partialFilePrefix(QStringLiteral("vpub")) +
                        QStringLiteral("stage%1-").arg(number) + final.fileName();
        return j.stagingPath;
    };
    const int startsBefore = call.warmOffice ? call.warmOffice->starts() : 0;
    const TimePoint began = now_();
    ExportResult result;
    // Workers share the run's work folder: what a conversion writes there is named after its
    // source file, and conversions of files of the same name never run at the same time.
    try {
        result = convert_(call, j, workFolder_);
    } catch (const std::exception& e) {
        result = {QString(), false, QString::fromUtf8(e.what())};
    }
    worker.reporter.holdIn(nullptr);
    {
        const std::lock_guard lock(mutex_);
        j.result = std::move(result);
        j.state = ConversionJob::State::Done;
        if (j.office) {
            keepsOffice_[index] = worker.keepsOffice();
            if (keepsOffice_[index])
                timeOfficeJob(call.warmOffice->starts() != startsBefore, now_() - began);
            // What keeps one worker from keeping an instance (the interface or the helper is
            // missing) keeps the others from it too: none waits for one any more.
            officeUnavailable_ = officeUnavailable_ || (call.warmOffice && !keepsOffice_[index]);
        }
        runningKeys_.erase(std::find(runningKeys_.begin(), runningKeys_.end(), j.conflictKey));
    }
    changed_.notify_all();
}

}  // namespace vpub
