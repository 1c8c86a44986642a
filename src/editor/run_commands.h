#pragma once

#include <QObject>
#include <QString>

namespace vpub {

struct AppState;
class ProgressTarget;
class PublishRunner;
class VerboseWindowHost;

// The File menu's publish runs, one at a time. A run lets window events through while it waits
// for the converters; without the refusal a second click would start a second run over the same
// requests inside the first, and Save or a settings edit would change the configuration the run
// is reading.
class RunCommands : public QObject {
    Q_OBJECT
public:
    RunCommands(AppState& state, PublishRunner* runner, VerboseWindowHost& verbose,
                ProgressTarget& helpPanel, QObject* parent = nullptr);

    bool available() const { return runner_ != nullptr; }
    bool inProgress() const { return running_; }

    // Shows the verbose window and runs over the pending requests (retry: the failed ones),
    // reporting to the help panel. Refused while a run is in progress.
    void subRun(bool retry);
    // True, after telling the user, while a run is in progress: `what` ("saving") must wait.
    bool refusedDuringRun(const QString& what);

signals:
    void runningChanged(bool running);

private:
    AppState& state_;
    PublishRunner* runner_;
    VerboseWindowHost& verbose_;
    ProgressTarget& helpPanel_;
    bool running_ = false;
};

}  // namespace vpub
