#include "platform/line_server.h"

#include <QElapsedTimer>
#include <csignal>

#include "platform/event_pump.h"
#include "platform/stop_signal.h"

namespace vpub {

LineServer::LineServer(ProcessRequest request, ErrorOutput errors)
    : request_(std::move(request)), errors_(errors) {}

LineServer::~LineServer() {
    close(0);
}

bool LineServer::start() {
    proc_ = std::make_unique<QProcess>();
    prepareChild(*proc_, request_);
    if (errors_ == ErrorOutput::Dropped) proc_->setStandardErrorFile(QProcess::nullDevice());
    proc_->start(QIODevice::ReadWrite);
    if (!proc_->waitForStarted(30000)) {
        errorText_ = proc_->errorString();
        proc_.reset();
        return false;
    }
    pid_ = proc_->processId();
    if (request_.onStarted) request_.onStarted(pid_);
    return true;
}

bool LineServer::running() const {
    return proc_ && proc_->state() == QProcess::Running;
}

bool LineServer::writeLine(const QByteArray& line) {
    if (!running()) return false;
    const QByteArray data = line + '\n';
    if (proc_->write(data) != data.size()) return false;
    // The pipe takes a line of a job at once; this only hands it over.
    while (proc_->bytesToWrite() > 0)
        if (!proc_->waitForBytesWritten(1000)) return running() && proc_->bytesToWrite() == 0;
    return true;
}

LineServer::Reply LineServer::ended() {
    Reply reply;
    proc_->waitForFinished(5000);
    reply.crashed = proc_->exitStatus() == QProcess::CrashExit;
    reply.exitCode = proc_->exitCode();
    return reply;
}

LineServer::Reply LineServer::readLine(int timeoutMs, EventPump* pump) {
    Reply reply;
    if (!proc_) return reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (proc_->canReadLine()) {
            reply.state = Reply::State::Line;
            reply.line = proc_->readLine();
            while (reply.line.endsWith('\n') || reply.line.endsWith('\r')) reply.line.chop(1);
            return reply;
        }
        // A program that ended has had what it wrote read in already (looked at above).
        if (proc_->state() == QProcess::NotRunning) return ended();
        if (stopRequested()) {
            endChild(*proc_, pid_, request_.ownProcessGroup, SIGTERM);
            reply.state = Reply::State::Stopped;
            return reply;
        }
        if (pump) pump->processEvents();
        if (timeoutMs > 0 && clock.elapsed() > timeoutMs) {
            endChild(*proc_, pid_, request_.ownProcessGroup, SIGKILL);
            reply.state = Reply::State::TimedOut;
            return reply;
        }
        proc_->waitForReadyRead(50);
    }
}

QByteArray LineServer::takeErrorOutput() {
    if (!proc_ || errors_ == ErrorOutput::Dropped) return {};
    // What the program wrote before its last line may still wait in the pipe: a look at the
    // pipes without waiting brings it in.
    if (proc_->state() == QProcess::Running) proc_->waitForReadyRead(0);
    return proc_->readAllStandardError();
}

void LineServer::close(int graceMs) {
    if (!proc_) return;
    if (proc_->state() != QProcess::NotRunning) {
        proc_->closeWriteChannel();
        if (graceMs <= 0 || !proc_->waitForFinished(graceMs))
            endChild(*proc_, pid_, request_.ownProcessGroup, SIGKILL);
        else if (request_.ownProcessGroup)
            ::kill(-static_cast<pid_t>(pid_), SIGKILL);  // what it left of its group
    }
    proc_.reset();
}

}  // namespace vpub
