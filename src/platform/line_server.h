#pragma once

#include <QByteArray>
#include <QProcess>
#include <memory>

#include "platform/process.h"

namespace vpub {

class EventPump;

// A program that stays running and answers each line written to its standard input with one
// line on its standard output. It runs as runAndWait runs a program (its own process group when
// asked, never outliving the program, no database passwords); what it writes to its standard
// error is dropped, unless kept for takeErrorOutput.
class LineServer {
public:
    enum class ErrorOutput { Dropped, Kept };
    explicit LineServer(ProcessRequest request, ErrorOutput errors = ErrorOutput::Dropped);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Starts the program; false (with the reason in errorText()) when it cannot start.
    bool start();
    bool running() const;
    const QString& errorText() const { return errorText_; }
    qint64 pid() const { return pid_; }

    // What waiting for a line came to.
    struct Reply {
        enum class State { Line, Ended, TimedOut, Stopped } state = State::Ended;
        QByteArray line;       // State::Line: the line without its end
        bool crashed = false;  // State::Ended: by a signal
        int exitCode = -1;     // State::Ended: its exit code
    };

    // Writes one line (a line end is added); false when the program no longer reads.
    bool writeLine(const QByteArray& line);

    // Waits for the program's next line, letting pending events run. A program still busy after
    // `timeoutMs` (0 or less: no limit) is killed with its process group; so is one still running
    // when the program is asked to stop (SIGTERM, SIGINT), first asked to end itself.
    Reply readLine(int timeoutMs, EventPump* pump);

    // Closes the program's input and gives it a moment to end by itself before it is killed.
    void close(int graceMs = 2000);

    // What the program wrote to its standard error since the last call (ErrorOutput::Kept).
    QByteArray takeErrorOutput();

private:
    Reply ended();

    ProcessRequest request_;
    ErrorOutput errors_;
    std::unique_ptr<QProcess> proc_;
    qint64 pid_ = 0;
    QString errorText_;
};

}  // namespace vpub
