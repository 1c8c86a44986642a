#include "publish/conversion_pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>

#include "export/path_text.h"
#include "export/warm_converter.h"
#include "export/warm_distiller.h"
#include "export/warm_office.h"
#include "platform/event_pump.h"
#include "platform/files.h"
#include "reporting/reporter.h"

namespace vpub {

ConversionPipeline::ConversionPipeline(int workers, const ExportContext& base,
                                       const QString& workFolder, int officeRestartAfter,
                                       Convert convert)
    : base_(base),
      workFolder_(workFolder),
      officeRestartAfter_(officeRestartAfter),
      convert_(std::move(convert)) {
    const int count = std::max(1, workers);
    keepsOffice_.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        QThread* thread = QThread::create([this, i] { work(i); });
        thread->start();
        threads_.push_back(thread);
    }
}

ConversionPipeline::~ConversionPipeline() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        queued_.clear();
    }
    changed_.notify_all();
    // A running conversion ends by itself (or at once when the run was asked to stop).
    for (QThread* thread : threads_) {
        thread->wait();
        delete thread;
    }
    for (const auto& job : handedIn_) discard(*job);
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

std::shared_ptr<ConversionJob> ConversionPipeline::makeJob(const QString& identity,
                                                           const QString& source,
                                                           const QString& boid) const {
    auto job = std::make_shared<ConversionJob>();
    job->identity = identity;
    job->source = source;
    job->boid = boid;
    job->conflictKey = conflictKeyFor(source);
    job->office = sharing_.usesOffice && sharing_.usesOffice(source);
    return job;
}

void ConversionPipeline::submit(const QString& identity, const QString& source,
                                const QString& boid) {
    auto job = makeJob(identity, source, boid);
    {
        const std::lock_guard lock(mutex_);
        handedIn_.push_back(job);
        queued_.push_back(job);
    }
    changed_.notify_all();
}

std::shared_ptr<ConversionJob> ConversionPipeline::take(const QString& identity) {
    std::vector<std::shared_ptr<ConversionJob>> dropped;
    std::shared_ptr<ConversionJob> found;
    {
        const std::lock_guard lock(mutex_);
        const auto it = std::find_if(handedIn_.begin(), handedIn_.end(),
                                     [&](const auto& job) { return job->identity == identity; });
        if (it == handedIn_.end()) return nullptr;
        found = *it;
        dropped.assign(handedIn_.begin(), it);
        handedIn_.erase(handedIn_.begin(), it + 1);
        // Dropped jobs that have not started never will: they count as done, with nothing made.
        std::erase_if(queued_, [&](const auto& job) {
            return std::find(dropped.begin(), dropped.end(), job) != dropped.end();
        });
        for (const auto& job : dropped)
            if (job->state == ConversionJob::State::Queued) job->state = ConversionJob::State::Done;
    }
    // Dropped jobs that ran (or still run) leave a temporary file at most: it goes once they
    // are done, here or when the pipeline ends.
    for (const auto& job : dropped) {
        waitFor(*job, nullptr);
        discard(*job);
    }
    return found;
}

std::shared_ptr<ConversionJob> ConversionPipeline::convertNow(const QString& identity,
                                                              const QString& source,
                                                              const QString& boid) {
    auto job = makeJob(identity, source, boid);
    job->first = true;
    {
        const std::lock_guard lock(mutex_);
        queued_.insert(queued_.begin(), job);
    }
    changed_.notify_all();
    return job;
}

void ConversionPipeline::waitFor(const ConversionJob& job, EventPump* pump,
                                 const std::function<void()>& whileWaiting) {
    std::unique_lock lock(mutex_);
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

std::shared_ptr<ConversionJob> ConversionPipeline::nextRunnable(
    int worker, std::optional<Clock::time_point>& wakeAt) {
    const auto self = static_cast<std::size_t>(worker);
    const bool leaveOffice = leavesOfficeWork(self);
    const Clock::time_point now = Clock::now();
    const auto free = [&](const auto& job) {
        return std::find(runningKeys_.begin(), runningKeys_.end(), job->conflictKey) ==
               runningKeys_.end();
    };
    // The worker that keeps an instance prints the Office documents first, as the others
    // leave them to it; a job the run asks for now still goes before them.
    auto it = queued_.end();
    if (keepsOffice_[self] && !queued_.empty() && !queued_.front()->first)
        it = std::find_if(queued_.begin(), queued_.end(),
                          [&](const auto& job) { return job->office && free(job); });
    if (it == queued_.end())
        it = std::find_if(queued_.begin(), queued_.end(), [&](const auto& job) {
            if (!free(job)) return false;
            // The job the run asks for now is never left waiting.
            if (leaveOffice && job->office && !job->first) {
                const Clock::time_point until = job->handedInAt + sharing_.hold;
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

void ConversionPipeline::timeOfficeJob(bool started, Clock::duration took) {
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

void ConversionPipeline::work(int worker) {
    // The worker's own copy of the export context: its own kept converter, office instance,
    // distiller, work folder and office suite versions; lines and messages go to the job in hand.
    ExportContext context = base_;
    context.warmConverter = nullptr;
    context.warmOffice = nullptr;
    context.warmDistiller = nullptr;
    const WarmOfficeForContext office(&context, officeRestartAfter_);
    const WarmDistillerForContext distiller(&context);
    std::unique_ptr<WarmConverter> warm;
    if (context.tools.keepConverterRunning) {
        warm = std::make_unique<WarmConverter>(fnConverterProgram(context.tools));
        context.warmConverter = warm.get();
    }
    Reporter reporter = base_.services.reporter ? *base_.services.reporter : Reporter();
    context.services.reporter = &reporter;
    context.services.pump = nullptr;
    // Workers share the run's work folder: what a conversion writes there is named after its
    // source file, and conversions of files of the same name never run at the same time.
    const QString& workFolder = workFolder_;
    const auto self = static_cast<std::size_t>(worker);
    // An instance that cannot be kept leaves every worker printing on its own.
    const auto keepsOffice = [&context] {
        return context.warmOffice && context.warmOffice->unavailableReason().isEmpty();
    };
    for (;;) {
        std::shared_ptr<ConversionJob> job;
        long long number = 0;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (ending_) return;
                std::optional<Clock::time_point> wakeAt;
                if ((job = nextRunnable(worker, wakeAt))) break;
                if (wakeAt)
                    changed_.wait_until(lock, *wakeAt);
                else
                    changed_.wait(lock);
            }
            // The instance this worker is about to start counts at once, so that two workers
            // do not both start one for the first Office documents of a run.
            if (job->office) keepsOffice_[self] = keepsOffice();
            job->state = ConversionJob::State::Running;
            runningKeys_.push_back(job->conflictKey);
            number = ++staged_;
        }
        ConversionJob& j = *job;
        reporter.holdIn(&j.held);
        context.services.messages = &j.held;
        // The store file is written under a temporary name; the run checks its owner and moves
        // it into place when the request's turn comes.
        context.storeGuard = [&j](const QString& storePath) {
            j.storePath = storePath;
            j.linesBeforeStore = j.held.size();
            return QString();
        };
        context.stageStoreFile = [&j, number](const QString& storePath) {
            const QFileInfo final(storePath);
            j.stagingPath = final.absolutePath() + QLatin1Char('/') +
                            partialFilePrefix(QStringLiteral("vpub")) +
                            QStringLiteral("stage%1-").arg(number) + final.fileName();
            return j.stagingPath;
        };
        const int startsBefore = context.warmOffice ? context.warmOffice->starts() : 0;
        const Clock::time_point began = Clock::now();
        ExportResult result;
        try {
            result = convert_(context, j, workFolder);
        } catch (const std::exception& e) {
            result = {QString(), false, QString::fromUtf8(e.what())};
        }
        reporter.holdIn(nullptr);
        context.services.messages = nullptr;
        context.storeGuard = nullptr;
        context.stageStoreFile = nullptr;
        {
            const std::lock_guard lock(mutex_);
            j.result = std::move(result);
            j.state = ConversionJob::State::Done;
            if (j.office) {
                keepsOffice_[self] = keepsOffice();
                if (keepsOffice_[self])
                    timeOfficeJob(context.warmOffice->starts() != startsBefore,
                                  Clock::now() - began);
                // What keeps one worker from keeping an instance (the interface or the helper
                // is missing) keeps the others from it too: none waits for one any more.
                officeUnavailable_ =
                    officeUnavailable_ || (context.warmOffice && !keepsOffice_[self]);
            }
            runningKeys_.erase(std::find(runningKeys_.begin(), runningKeys_.end(), j.conflictKey));
        }
        changed_.notify_all();
    }
}

}  // namespace vpub
