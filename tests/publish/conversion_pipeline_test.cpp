// The pool of conversions done ahead of their requests: a job given back never runs, the job the
// run waits for goes first, and documents that may write the same store file are never
// converted at once.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "export/warm_office.h"
#include "publish/conversion_pipeline.h"
#include "support/temp_dir.h"

namespace vpub {
namespace {

ExportContext plainContext() {
    ExportContext context;
    context.tools.keepConverterRunning = false;
    context.tools.keepOfficeRunning = false;
    return context;
}

// A clock that moves only when the test moves it.
class TestClock {
public:
    ConversionPipeline::TimePoint now() const {
        return ConversionPipeline::TimePoint(std::chrono::milliseconds(ms_.load()));
    }
    void advance(std::chrono::milliseconds by) { ms_ += by.count(); }
    ConversionPipeline::Now reader() const {
        return [this] { return now(); };
    }

private:
    std::atomic<long long> ms_{1000};
};

// Waits for `step` a bounded time: a pipeline that hangs fails the test instead of stalling it.
template <typename Step>
void withinSeconds(int seconds, Step step) {
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "the pipeline did not answer within " << seconds << " s";
        std::_Exit(1);
    }
    done.get();
}

// Hands in a job for each file, then waits for them in order as a run does: each converts well.
void convertAll(ConversionPipeline& pipeline, const QStringList& sources) {
    std::vector<std::shared_ptr<ConversionJob>> jobs;
    for (const QString& source : sources)
        jobs.push_back(pipeline.submit(source, QStringLiteral("B")));
    withinSeconds(30, [&] {
        for (const auto& job : jobs) {
            pipeline.waitFor(*job, nullptr);
            EXPECT_TRUE(job->result.ok);
            pipeline.giveBack(job);
        }
    });
    EXPECT_EQ(pipeline.waiting(), 0);
}

TEST(ConversionPipeline, TheJobTheRunWaitsForGoesFirstAndJobsGivenBackNeverRun) {
    test::TempDir work;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  // the worker is in the first job
    bool release = false;
    QStringList converted;
    // One worker, kept in its first job until the test lets it go, so that the others are still
    // waiting to start when the run gives one back and waits for another.
    ConversionPipeline pipeline(1, plainContext(), Services{}, work.path(), 0,
                                [&](ExportCall&, const ConversionJob& job, const QString&) {
                                    std::unique_lock lock(mutex);
                                    if (job.source == QLatin1String("/d/a.tif")) {
                                        started = true;
                                        changed.notify_all();
                                        changed.wait(lock, [&] { return release; });
                                    }
                                    converted << job.source;
                                    return ExportResult{job.source, true, {}};
                                });
    const auto a = pipeline.submit(QStringLiteral("/d/a.tif"), QStringLiteral("1"));
    const auto b = pipeline.submit(QStringLiteral("/d/b.tif"), QStringLiteral("2"));
    const auto c = pipeline.submit(QStringLiteral("/d/c.tif"), QStringLiteral("3"));
    const auto d = pipeline.submit(QStringLiteral("/d/d.tif"), QStringLiteral("4"));
    withinSeconds(20, [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    });
    pipeline.giveBack(b);
    EXPECT_EQ(b->state, ConversionJob::State::Done);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    });
    withinSeconds(20, [&] {
        pipeline.waitFor(*d, nullptr);
        EXPECT_TRUE(d->result.ok);
        EXPECT_EQ(d->result.outputPath, QStringLiteral("/d/d.tif"));
        pipeline.waitFor(*c, nullptr);
    });
    letGo.join();
    EXPECT_EQ(pipeline.waiting(), 3);  // a, c and d are not given back yet
    for (const auto& job : {a, c, d}) pipeline.giveBack(job);
    EXPECT_EQ(pipeline.waiting(), 0);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(converted, QStringList({QStringLiteral("/d/a.tif"), QStringLiteral("/d/d.tif"),
                                      QStringLiteral("/d/c.tif")}))
        << "the job given back before it started is never converted";
}

// With no workers the thread that waits converts, each job at its turn, with a worker's calls
// of its own: what they learn lasts from one job to the next.
TEST(ConversionPipeline, WithoutWorkersTheWaitingThreadConverts) {
    test::TempDir work;
    const std::thread::id run = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    std::vector<const void*> learnt;
    QStringList converted;
    ConversionPipeline pipeline(0, plainContext(), Services{}, work.path(), 0,
                                [&](ExportCall& call, const ConversionJob& job, const QString&) {
                                    threads.push_back(std::this_thread::get_id());
                                    learnt.push_back(call.officeVersions.get());
                                    converted << job.source;
                                    return ExportResult{job.source, true, {}};
                                });
    EXPECT_EQ(pipeline.workers(), 0);
    const auto a = pipeline.submit(QStringLiteral("/d/a.tif"), QStringLiteral("1"));
    const auto b = pipeline.submit(QStringLiteral("/d/b.tif"), QStringLiteral("2"));
    EXPECT_TRUE(converted.isEmpty()) << "nothing converts before its turn";
    EXPECT_EQ(pipeline.unfinished(), 2);
    for (const auto& job : {a, b}) {
        pipeline.waitFor(*job, nullptr);
        EXPECT_TRUE(job->result.ok);
        pipeline.giveBack(job);
    }
    EXPECT_EQ(converted, QStringList({QStringLiteral("/d/a.tif"), QStringLiteral("/d/b.tif")}));
    EXPECT_EQ(threads, std::vector<std::thread::id>({run, run}));
    ASSERT_EQ(learnt.size(), 2u);
    EXPECT_EQ(learnt[0], learnt[1]);
}

TEST(ConversionPipeline, FilesOfTheSameStoreNameAreNeverConvertedAtOnce) {
    test::TempDir work;
    std::mutex mutex;
    std::map<QString, int> running, most;
    std::atomic<int> together{0}, mostTogether{0};
    ConversionPipeline pipeline(3, plainContext(), Services{}, work.path(), 0,
                                [&](ExportCall&, const ConversionJob& job, const QString&) {
                                    {
                                        const std::lock_guard lock(mutex);
                                        most[job.conflictKey] = std::max(
                                            most[job.conflictKey], ++running[job.conflictKey]);
                                        mostTogether = std::max(mostTogether.load(), ++together);
                                    }
                                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                    const std::lock_guard lock(mutex);
                                    --running[job.conflictKey];
                                    --together;
                                    return ExportResult{job.source, true, {}};
                                });
    // Three files that become D1.PDF in the store (letter case aside), and two others.
    const QStringList sources = {QStringLiteral("/x/D1.tif"), QStringLiteral("/y/d1.TIF"),
                                 QStringLiteral("/z/other.tif"), QStringLiteral("/w/D1.eps"),
                                 QStringLiteral("/v/more.tif")};
    convertAll(pipeline, sources);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(ConversionPipeline::conflictKeyFor(sources[0]),
              ConversionPipeline::conflictKeyFor(sources[1]));
    EXPECT_EQ(most[ConversionPipeline::conflictKeyFor(sources[0])], 1);
    EXPECT_GE(mostTogether.load(), 2) << "other files were converted beside them";
}

// While the run waits for a slow job (an Office document starting its office instance), it
// keeps handing in the jobs after it, so that the other workers do not run dry.
TEST(ConversionPipeline, MoreWorkIsHandedInWhileTheRunWaitsForASlowJob) {
    test::TempDir work;
    std::mutex mutex;
    std::condition_variable changed;
    int others = 0;  // jobs converted besides the slow one
    bool slowSawOthers = false;
    ConversionPipeline pipeline(2, plainContext(), Services{}, work.path(), 0,
                                [&](ExportCall&, const ConversionJob& job, const QString&) {
                                    std::unique_lock lock(mutex);
                                    if (job.source == QLatin1String("/d/slow.doc")) {
                                        // Done once five others went by, or after a while.
                                        slowSawOthers =
                                            changed.wait_for(lock, std::chrono::seconds(10),
                                                             [&] { return others >= 5; });
                                    } else {
                                        ++others;
                                        changed.notify_all();
                                    }
                                    return ExportResult{job.source, true, {}};
                                });
    const auto slow = pipeline.submit(QStringLiteral("/d/slow.doc"), QStringLiteral("0"));
    int handedIn = 0;
    withinSeconds(30, [&] {
        pipeline.waitFor(*slow, nullptr, [&] {
            if (handedIn == 5) return;
            const QString name = QStringLiteral("next%1").arg(++handedIn);
            pipeline.submit(QStringLiteral("/d/") + name + QStringLiteral(".tif"),
                            QString::number(handedIn));
        });
    });
    EXPECT_TRUE(slowSawOthers) << "the other worker converted " << others
                               << " jobs while the run waited";
    EXPECT_EQ(handedIn, 5);
}

// While one worker keeps an office instance, the others leave Office documents to it (starting a
// second instance costs more than a few documents take), but not once one has waited its hold or
// the documents waiting would take longer than a start, nor when no instance is kept. Drawings go
// on beside them either way. Each Office document takes 200 ms of the pipeline's clock.
TEST(ConversionPipeline, OfficeDocumentsWaitForTheRunningInstanceWhileThatPays) {
    struct Case {
        const char* name;
        bool keepOffice;
        bool instanceUnavailable;  // the helper is missing: every worker prints on its own
        int holdMs;
        int startGuessMs;
        int mostOfficeTogether;
    };
    const Case cases[] = {
        {"kept instance", true, false, 20000, 20000, 1},
        {"kept instance, shorter hold than a document", true, false, 100, 20000, 2},
        {"kept instance, quick start", true, false, 20000, 100, 2},
        {"no kept instance", false, false, 20000, 20000, 2},
        {"instance cannot be kept", true, true, 20000, 20000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        ExportContext context = plainContext();
        context.tools.keepOfficeRunning = c.keepOffice;
        context.tools.officeHelperProgram = work.path() + QStringLiteral("/no-such-helper");
        std::mutex mutex;
        std::condition_variable changed;
        int office = 0, mostOffice = 0, drawingsBeside = 0;
        TestClock clock;
        ConversionPipeline pipeline(
            2, context, Services{}, work.path(), 0,
            [&](ExportCall& worker, const ConversionJob& job, const QString& folder) {
                if (job.source.endsWith(QLatin1String(".tif"))) {
                    // A drawing taken just before the first Office document reaches its
                    // printing waits for it a moment.
                    std::unique_lock lock(mutex);
                    changed.wait_for(lock, std::chrono::seconds(2), [&] { return office > 0; });
                    drawingsBeside += office > 0;
                    return ExportResult{job.source, true, {}};
                }
                if (c.instanceUnavailable && worker.warmOffice) {
                    EXPECT_FALSE(
                        worker.warmOffice->print(job.source, folder + "/x.ps", {}, 1000, nullptr));
                }
                clock.advance(std::chrono::milliseconds(200));
                pipeline.clockMoved();
                // Each Office document waits a while for another to be printed beside it.
                std::unique_lock lock(mutex);
                mostOffice = std::max(mostOffice, ++office);
                changed.notify_all();
                changed.wait_for(lock, std::chrono::milliseconds(1000), [&] { return office > 1; });
                --office;
                return ExportResult{job.source, true, {}};
            },
            clock.reader());
        ConversionPipeline::OfficeSharing sharing;
        sharing.usesOffice = [](const QString& source) {
            return source.endsWith(QLatin1String(".doc"));
        };
        sharing.hold = std::chrono::milliseconds(c.holdMs);
        sharing.startGuess = std::chrono::milliseconds(c.startGuessMs);
        pipeline.shareOfficeInstances(sharing);
        const QStringList sources = {QStringLiteral("/d/o1.doc"), QStringLiteral("/d/o2.doc"),
                                     QStringLiteral("/d/t1.tif"), QStringLiteral("/d/o3.doc"),
                                     QStringLiteral("/d/t2.tif")};
        convertAll(pipeline, sources);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(mostOffice, c.mostOfficeTogether);
        if (c.mostOfficeTogether == 1) {
            EXPECT_EQ(drawingsBeside, 2) << "the drawings were converted while Office waited";
        }
    }
}

// Office documents left to a running instance do not keep the run from handing in more work
// for the other workers.
TEST(ConversionPipeline, OfficeDocumentsLeftToTheInstanceDoNotFillTheReadAhead) {
    for (const bool keepOffice : {true, false}) {
        SCOPED_TRACE(keepOffice ? "kept instance" : "no kept instance");
        test::TempDir work;
        ExportContext context = plainContext();
        context.tools.keepOfficeRunning = keepOffice;
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false, release = false;
        ConversionPipeline pipeline(1, context, Services{}, work.path(), 0,
                                    [&](ExportCall&, const ConversionJob& job, const QString&) {
                                        std::unique_lock lock(mutex);
                                        started = true;
                                        changed.notify_all();
                                        changed.wait_for(lock, std::chrono::seconds(10),
                                                         [&] { return release; });
                                        return ExportResult{job.source, true, {}};
                                    });
        ConversionPipeline::OfficeSharing sharing;
        sharing.usesOffice = [](const QString& source) {
            return source.endsWith(QLatin1String(".doc"));
        };
        pipeline.shareOfficeInstances(sharing);
        for (const char* name : {"/d/o1.doc", "/d/o2.doc", "/d/t1.tif", "/d/o3.doc"})
            pipeline.submit(QString::fromUtf8(name), QStringLiteral("B"));
        withinSeconds(30, [&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return started; });
        });
        // The first prints; of the rest only the drawing counts while an instance is kept.
        EXPECT_EQ(pipeline.unfinished(), keepOffice ? 2 : 4);
        EXPECT_EQ(pipeline.waiting(), 4);
        {
            const std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
    }
}

}  // namespace
}  // namespace vpub
