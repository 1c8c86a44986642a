// The life cycle the three kept programs share, on a stand-in program that plays back what it
// is told: when a program is started again, when it is given up for good, and the notice.
#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "export/kept_program.h"

using namespace vpub;

namespace {

// What the stand-in did, shared with the test once the supervisor owns the program.
struct Log {
    int starts = 0;
    int jobs = 0;
    int stops = 0;
    bool running = false;
};

class StandIn final : public KeptProgram {
public:
    StandIn(Log& log, std::deque<KeptStart> starts, std::deque<KeptReply> replies)
        : log_(log), starts_(std::move(starts)), replies_(std::move(replies)) {}

    KeptStart start(int, EventPump*) override {
        ++log_.starts;
        KeptStart next;
        next.launched = true;
        if (!starts_.empty()) {
            next = starts_.front();
            starts_.pop_front();
        }
        log_.running = next.outcome == KeptStart::Outcome::Ready;
        return next;
    }
    bool healthy() const override { return log_.running; }
    KeptReply run(const QByteArray&, int, EventPump*) override {
        ++log_.jobs;
        KeptReply next;
        if (!replies_.empty()) {
            next = replies_.front();
            replies_.pop_front();
        }
        return next;
    }
    void stop(int) override {
        if (log_.running) ++log_.stops;
        log_.running = false;
    }
    qint64 memoryPid() const override { return 0; }

private:
    Log& log_;
    std::deque<KeptStart> starts_;
    std::deque<KeptReply> replies_;
};

KeptReply reply(KeptReply::State state, KeptReply::After after = KeptReply::After::Keep) {
    KeptReply r;
    r.state = state;
    r.after = after;
    return r;
}

KeptStart start(KeptStart::Outcome outcome, const char* reason = "") {
    KeptStart s;
    s.outcome = outcome;
    s.reason = QLatin1String(reason);
    s.launched = true;
    return s;
}

}  // namespace

// Which jobs a program of its own, how many programs were started, and what the caller is told.
TEST(KeptSupervisor, StartsReplacesAndGivesUpByTheRules) {
    using S = KeptReply::State;
    using A = KeptReply::After;
    using O = KeptStart::Outcome;
    struct Case {
        const char* name;
        std::deque<KeptStart> starts;
        std::deque<KeptReply> replies;
        int restartAfter;
        int jobs;                  // handed to the supervisor
        int expectedStarts;        // programs started
        int expectedNullopt;       // jobs left to a program of their own
        bool expectedUnavailable;  // given up for good
    };
    const Case cases[] = {
        {"one program takes every job", {}, {}, 0, 4, 1, 0, false},
        {"replaced after two jobs", {}, {}, 2, 5, 3, 0, false},
        {"a job that ends the program is the last one it takes",
         {},
         {reply(S::Answered, A::End), reply(S::Answered, A::EndNow)},
         0,
         3,
         3,
         0,
         false},
        {"a crash, a time-out or a stop costs the program",
         {},
         {reply(S::Ended), reply(S::TimedOut), reply(S::Stopped)},
         0,
         4,
         4,
         0,
         false},
        {"a program that no longer reads is replaced once for the job",
         {},
         {reply(S::NotTaken), reply(S::Answered)},
         0,
         1,
         2,
         0,
         false},
        {"a job that neither program reads is left to a program of its own",
         {},
         {reply(S::NotTaken), reply(S::NotTaken), reply(S::Answered)},
         0,
         2,
         3,
         1,
         false},
        {"a start that fails fails its job only",
         {start(O::Failed, "cannot run"), start(O::Ready)},
         {},
         0,
         2,
         2,
         0,
         false},
        {"a program that cannot be kept is given up for good",
         {start(O::Unavailable, "not a server")},
         {},
         0,
         3,
         1,
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        KeptSupervisor::Rules rules;
        rules.restartAfter = c.restartAfter;
        rules.fallbackNotice = QStringLiteral("not kept (%1)");
        KeptSupervisor supervisor(std::make_unique<StandIn>(log, c.starts, c.replies), rules);
        int leftToOwn = 0;
        for (int i = 0; i < c.jobs; ++i)
            if (!supervisor.run("job", 1000, nullptr)) ++leftToOwn;
        EXPECT_EQ(supervisor.starts(), c.expectedStarts);
        EXPECT_EQ(log.starts, c.expectedStarts);
        EXPECT_EQ(leftToOwn, c.expectedNullopt);
        EXPECT_EQ(!supervisor.unavailableReason().isEmpty(), c.expectedUnavailable);
        // The notice comes once, and only for a program given up.
        const QString notice = supervisor.takeFallbackNotice();
        EXPECT_EQ(notice.isEmpty(), !c.expectedUnavailable) << notice.toStdString();
        if (c.expectedUnavailable) {
            EXPECT_EQ(notice, QStringLiteral("not kept (not a server)"));
        }
        EXPECT_EQ(supervisor.takeFallbackNotice(), QString());
    }
}

// A start that fails tells the job how (not started, timed out), and the job is not left to a
// program of its own: that would fail the same way.
TEST(KeptSupervisor, FailedStartBecomesTheJobsFailure) {
    Log log;
    KeptStart timedOut = start(KeptStart::Outcome::Failed);
    timedOut.state = KeptReply::State::TimedOut;
    KeptSupervisor supervisor(
        std::make_unique<StandIn>(
            log, std::deque{start(KeptStart::Outcome::Failed, "no such file"), timedOut},
            std::deque<KeptReply>{}),
        {});
    const auto first = supervisor.run("job", 1000, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, KeptReply::State::NotStarted);
    EXPECT_EQ(first->failure, QStringLiteral("no such file"));
    const auto second = supervisor.run("job", 1000, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->state, KeptReply::State::TimedOut);
    EXPECT_EQ(log.jobs, 0);
    EXPECT_TRUE(supervisor.unavailableReason().isEmpty());
}
