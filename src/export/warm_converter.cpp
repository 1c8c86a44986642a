#include "export/warm_converter.h"

#include <memory>

#include "export/converter.h"
#include "platform/line_server.h"
#include "platform/paths.h"

namespace vpub {

namespace {

// The line a serving converter greets with; the converter's own header is not reached from
// the export, so the text is repeated here.
const QByteArray kGreeting = QByteArrayLiteral("zuzavizar serving");

// The converter as a kept program: one job's bracketed values per line on its input, one
// answer line per job ("ok", or "failed" and the reason), after the job's notes ("note ...").
class ConverterProgram final : public KeptProgram {
public:
    explicit ConverterProgram(QString program) : program_(std::move(program)) {}

    KeptStart start(int timeOutMs, EventPump* pump) override {
        ProcessRequest request;
        request.program = toNativePath(program_);
        request.arguments = {QStringLiteral("--serve")};
        request.ownProcessGroup = true;
        request.environment = fnConverterEnvironment();
        server_ = std::make_unique<LineServer>(request);
        KeptStart started;
        started.launched = true;
        if (!server_->start()) {
            started.outcome = KeptStart::Outcome::Failed;
            started.reason = server_->errorText();
            return started;
        }
        const LineServer::Reply greeting = server_->readLine(timeOutMs, pump);
        switch (greeting.state) {
            case LineServer::Reply::State::Line:
                if (greeting.line == kGreeting) return started;
                // Anything else first: not a converter that serves jobs.
                started.outcome = KeptStart::Outcome::Unavailable;
                started.reason = QStringLiteral("the converter does not serve jobs");
                return started;
            case LineServer::Reply::State::Ended:
                // It ended without greeting: it took "--serve" for something else.
                started.outcome = KeptStart::Outcome::Unavailable;
                started.reason = QStringLiteral("the converter does not serve jobs");
                return started;
            case LineServer::Reply::State::TimedOut:
                started.outcome = KeptStart::Outcome::Failed;
                started.state = KeptReply::State::TimedOut;
                return started;
            case LineServer::Reply::State::Stopped:
                started.outcome = KeptStart::Outcome::Failed;
                started.state = KeptReply::State::Stopped;
                return started;
        }
        return started;
    }

    bool healthy() const override { return server_ && server_->running(); }

    KeptReply run(const QByteArray& job, int timeOutMs, EventPump* pump) override {
        // A converter that no longer reads shows at its answer: it ended.
        server_->writeLine(job);
        // Notes on the job come before its answer; they read as a single call's output.
        return readKeptReply(*server_, timeOutMs, pump, [](const QByteArray& line) {
            return line.startsWith("note ") ? std::nullopt : std::optional(line);
        });
    }

    void stop(int graceMs) override {
        // An idle converter ends as soon as its input closes.
        if (server_) server_->close(graceMs);
        server_.reset();
    }

    qint64 memoryPid() const override { return healthy() ? server_->pid() : 0; }

private:
    const QString program_;
    std::unique_ptr<LineServer> server_;
};

KeptSupervisor::Rules converterRules() {
    KeptSupervisor::Rules rules;
    rules.endGraceMs = 1000;
    return rules;
}

}  // namespace

WarmConverter::WarmConverter(QString program)
    : supervisor_(std::make_unique<ConverterProgram>(std::move(program)), converterRules()) {}

std::optional<ProcessOutcome> WarmConverter::run(const QString& bracketedValues, int timeOutMs,
                                                 EventPump* pump) {
    const std::optional<KeptReply> reply =
        supervisor_.run(bracketedValues.toUtf8(), timeOutMs, pump);
    if (!reply) return std::nullopt;
    ProcessOutcome out;
    out.started = reply->state != KeptReply::State::NotStarted;
    switch (reply->state) {
        case KeptReply::State::Answered:
            out.finished = true;
            out.stdOut = reply->printed;
            if (reply->answer == "ok") {
                out.exitCode = 0;
            } else {
                out.exitCode = 1;
                out.errorText = QString::fromUtf8(
                    reply->answer.startsWith("failed ") ? reply->answer.mid(7) : reply->answer);
            }
            break;
        case KeptReply::State::NotStarted:
        case KeptReply::State::NotTaken:
            out.errorText = reply->failure;
            break;
        case KeptReply::State::TimedOut:
            out.timedOut = true;
            out.errorText = QStringLiteral("Timed Out");
            break;
        case KeptReply::State::Stopped:
            out.stopped = true;
            out.errorText = QStringLiteral("Stopped");
            break;
        case KeptReply::State::Ended:
            // It ended in the middle of the job: the job fails as a crash would.
            out.finished = true;
            out.crashed = true;
            out.exitCode = reply->exitCode;
            out.errorText = QStringLiteral("The converter ended abnormally");
            break;
    }
    return out;
}

}  // namespace vpub
