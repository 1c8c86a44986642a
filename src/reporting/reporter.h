#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "reporting/progress.h"

namespace vpub {

class HeldReport;
class SystemEnv;

// The number and description of the failure being reported.
struct ErrorInfo {
    long number = 0;
    QString description;
};

// Where progress lines and error-log lines go. One per process; a test makes its own.
class Reporter {
public:
    explicit Reporter(const SystemEnv* system = nullptr);

    // Progress lines reach controls only while the editor is active.
    bool blnInteractive = false;
    // Progress lines also reach the verbose activity list.
    bool blnVerbose = false;
    // A batch run started with --verbose echoes every progress line to standard output.
    bool echoToStdout = false;

    // The verbose activity list; made on first use (the editor supplies a factory).
    void setVerboseSinkFactory(std::function<VerboseSink*()> factory);
    // The central folder that holds "ErrorLog.txt".
    void setCentralPath(const QString& path) { centralPath_ = path; }
    QString centralPath() const { return centralPath_; }

    void subDisplayProgress(const QString& message, ProgressTarget* target,
                            const QString& targetKind, bool isError);
    void subWriteErrorLog(const QString& procedure, const std::optional<ErrorInfo>& error,
                          const QString& detail);
    QString fnComputerName() const;
    // While set, progress and error-log lines are kept in `held` instead of going out.
    void holdIn(HeldReport* held) { held_ = held; }
    // The system the reporter reads the computer name and the time from (none: the real one).
    const SystemEnv* system() const { return system_; }

private:
    const SystemEnv* system_;
    QString centralPath_;
    std::function<VerboseSink*()> verboseFactory_;
    HeldReport* held_ = nullptr;
};

// "hh:nn:ss-dd-mm-yy", the time stamp of progress lines.
QString progressTimeStamp(const QDateTime& when);
// The six-field error-log line (without its line end).
QString errorLogLine(const QString& time, const QString& computer, const QString& procedure,
                     const QString& detail, const std::optional<ErrorInfo>& error);

}  // namespace vpub
