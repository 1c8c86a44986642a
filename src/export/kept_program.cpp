/*
 * Runs jobs one after another through a program that stays up between them, starting it on demand
 * and stopping it when a job or a limit calls for that. Each run first makes sure of a healthy
 * program, then hands over the job, and an answered job ends in afterJob, which decides whether
 * the program may stay. Stopping is all that a replacement needs, since the next run starts a new
 * one. Once a start reports Unavailable, unavailable_ keeps this supervisor from trying again.
 */
#include "export/kept_program.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

#include "platform/line_server.h"

namespace vpub {

KeptSupervisor::KeptSupervisor(std::unique_ptr<KeptProgram> program, Rules rules)
    : program_(std::move(program)), rules_(std::move(rules)) {}

KeptSupervisor::~KeptSupervisor() {
    program_->stop(rules_.endGraceMs);
}

void KeptSupervisor::restart() {
    program_->stop(rules_.endGraceMs);
}

QString KeptSupervisor::takeFallbackNotice() {
    if (unavailable_.isEmpty() || noticeTaken_ || rules_.fallbackNotice.isEmpty()) return {};
    noticeTaken_ = true;
    return rules_.fallbackNotice.arg(unavailable_);
}

bool KeptSupervisor::ensureRunning(int timeOutMs, EventPump* pump, KeptReply* failed) {
    if (!unavailable_.isEmpty()) return false;
    if (program_->healthy()) return true;
    // A program that ended between two jobs (it crashed while idle) is replaced before the
    // next job reaches it, so that this job does not pay for it.
    program_->stop(rules_.endGraceMs);
    jobs_ = 0;
    const KeptStart started = program_->start(timeOutMs, pump);
    if (started.launched) ++starts_;
    switch (started.outcome) {
        case KeptStart::Outcome::Ready:
            return true;
        // Unlike Unavailable, this leaves unavailable_ empty: only the current job gets the
        // failure, and the next one tries a fresh start.
        case KeptStart::Outcome::Failed:
            if (failed) {
                *failed = KeptReply{};
                failed->state = started.state;
                failed->failure = started.reason;
            }
            break;
        case KeptStart::Outcome::Unavailable:
            unavailable_ = started.reason;
            break;
    }
    program_->stop(0);
    return false;
}

std::optional<KeptReply> KeptSupervisor::run(const QByteArray& job, int timeOutMs,
                                             EventPump* pump) {
    // A program that no longer reads its input is replaced once for the job.
    for (int attempt = 0; attempt < 2; ++attempt) {
        KeptReply failed;
        if (!ensureRunning(timeOutMs, pump, &failed)) {
            if (!unavailable_.isEmpty()) return std::nullopt;
            return failed;
        }
        KeptReply reply = program_->run(job, timeOutMs, pump);
        // The loop may send the job again only in this state; a timeout or a crash is returned at
        // once. A second NotTaken ends in nullopt without marking the program unavailable.
        if (reply.state == KeptReply::State::NotTaken) {
            program_->stop(0);
            continue;
        }
        if (reply.state == KeptReply::State::Answered)
            afterJob(reply);
        else
            program_->stop(0);  // its process group is gone already
        return reply;
    }
    return std::nullopt;
}

void KeptSupervisor::afterJob(const KeptReply& reply) {
    ++jobs_;
    if (reply.after == KeptReply::After::EndNow) {
        program_->stop(0);
        return;
    }
    // Replaced now and then, which keeps a long run from carrying whatever the program leaks.
    const bool enough = rules_.restartAfter > 0 && jobs_ >= rules_.restartAfter;
    // An unreadable size comes back as -1, which is never above a positive limit, so it does not
    // cause a restart.
    const bool tooBig =
        rules_.memoryLimitKiB > 0 && fnResidentKiB(program_->memoryPid()) > rules_.memoryLimitKiB;
    if (reply.after == KeptReply::After::End || enough || tooBig) program_->stop(rules_.endGraceMs);
}

qint64 fnResidentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("VmRSS:")) continue;
        bool ok = false;
        // For "VmRSS:    5120 kB", cutting six characters and trimming leaves "5120 kB", whose
        // first word gives 5120.
        const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib : -1;
    }
    return -1;
}

KeptReply readKeptReply(
    LineServer& server, int timeOutMs, EventPump* pump,
    const std::function<std::optional<QByteArray>(const QByteArray&)>& answerOf) {
    KeptReply reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The limit covers the whole reply, not each line: with 1000 ms allowed and 400 gone, the
        // next read gets 600. Once time is up the read still gets 1, because a timeOutMs of 0 or
        // less is handed on unchanged and must not be confused with an expired one.
        const int left =
            timeOutMs > 0 ? std::max<int>(1, timeOutMs - int(clock.elapsed())) : timeOutMs;
        const LineServer::Reply line = server.readLine(left, pump);
        switch (line.state) {
            case LineServer::Reply::State::Line:
                if (std::optional<QByteArray> answer = answerOf(line.line)) {
                    reply.answer = std::move(*answer);
                    return reply;
                }
                // Lines that answerOf does not recognise are kept, so a reply that ends in a
                // timeout or a crash still carries what was printed before it.
                reply.printed += line.line + '\n';
                continue;
            case LineServer::Reply::State::TimedOut:
                reply.state = KeptReply::State::TimedOut;
                return reply;
            case LineServer::Reply::State::Stopped:
                reply.state = KeptReply::State::Stopped;
                return reply;
            case LineServer::Reply::State::Ended:
                reply.state = KeptReply::State::Ended;
                reply.crashed = line.crashed;
                reply.exitCode = line.exitCode;
                return reply;
        }
    }
}

}  // namespace vpub
