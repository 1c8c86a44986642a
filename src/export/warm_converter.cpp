#include "export/warm_converter.h"

#include "export/converter.h"
#include "platform/line_server.h"
#include "platform/paths.h"

namespace vpub {

namespace {

// The line a serving converter greets with; the converter's own header is not reached from
// the export, so the text is repeated here.
const QByteArray kGreeting = QByteArrayLiteral("zuzavizar serving");

}  // namespace

WarmConverter::WarmConverter(QString program) : program_(std::move(program)) {}

WarmConverter::~WarmConverter() {
    // An idle converter ends as soon as its input closes.
    if (server_) server_->close(1000);
}

std::optional<ProcessOutcome> WarmConverter::run(const QString& bracketedValues, int timeOutMs,
                                                 EventPump* pump) {
    if (unsupported_) return std::nullopt;
    ProcessOutcome out;
    if (!server_ || !server_->running()) {
        ProcessRequest request;
        request.program = toNativePath(program_);
        request.arguments = {QStringLiteral("--serve")};
        request.ownProcessGroup = true;
        request.environment = fnConverterEnvironment();
        server_ = std::make_unique<LineServer>(request);
        greeted_ = false;
        ++starts_;
        if (!server_->start()) {
            out.errorText = server_->errorText();
            server_.reset();
            return out;
        }
    }
    out.started = true;
    out.pid = server_->pid();
    server_->writeLine(bracketedValues.toUtf8());
    for (;;) {
        const LineServer::Reply reply = server_->readLine(timeOutMs, pump);
        switch (reply.state) {
            case LineServer::Reply::State::TimedOut:
                server_.reset();
                out.timedOut = true;
                out.errorText = QStringLiteral("Timed Out");
                return out;
            case LineServer::Reply::State::Stopped:
                server_.reset();
                out.stopped = true;
                out.errorText = QStringLiteral("Stopped");
                return out;
            case LineServer::Reply::State::Ended:
                server_.reset();
                if (!greeted_) {
                    // It ended without greeting: it took "--serve" for something else.
                    unsupported_ = true;
                    return std::nullopt;
                }
                // It ended in the middle of the job: the job fails as a crash would.
                out.finished = true;
                out.crashed = true;
                out.exitCode = reply.exitCode;
                out.errorText = QStringLiteral("The converter ended abnormally");
                return out;
            case LineServer::Reply::State::Line:
                break;
        }
        if (!greeted_) {
            greeted_ = reply.line == kGreeting;
            if (greeted_) continue;
            // Anything else first: not a converter that serves jobs.
            server_.reset();
            unsupported_ = true;
            return std::nullopt;
        }
        // Notes on the job come before its answer; they read as a single call's output.
        if (reply.line.startsWith("note ")) {
            out.stdOut += reply.line + '\n';
            continue;
        }
        out.finished = true;
        if (reply.line == "ok") {
            out.exitCode = 0;
        } else {
            out.exitCode = 1;
            out.errorText = QString::fromUtf8(reply.line.startsWith("failed ") ? reply.line.mid(7)
                                                                               : reply.line);
        }
        return out;
    }
}

}  // namespace vpub
