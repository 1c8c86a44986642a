/*
 * Starts a publish run from the editor and holds back other commands until it ends. subRun keeps
 * running_ set around the runner's call and refusedDuringRun reads it, so a command that arrives
 * through events handled inside the run finds it set. A std::exception from the run ends in a
 * message box here.
 */
#include "editor/run_commands.h"

#include <exception>

#include "editor/database_views.h"
#include "editor/verbose_window.h"
#include "startup/app_state.h"

namespace vpub {

RunCommands::RunCommands(AppState& state, PublishRunner* runner, VerboseWindowHost& verbose,
                         ProgressTarget& helpPanel, QObject* parent)
    : QObject(parent), state_(state), runner_(runner), verbose_(verbose), helpPanel_(helpPanel) {}

bool RunCommands::refusedDuringRun(const QString& what) {
    if (!running_) return false;
    state_.messages->show(
        QString(),
        QLatin1String("A publish run is in progress: wait until it ends before ") + what +
            QLatin1Char('.'),
        MsgIcon::Exclamation, MsgButtons::Ok);
    return true;
}

void RunCommands::subRun(bool retry) {
    // The runner is tested first: without one the command returns silently and no message is
    // shown.
    if (!runner_ || refusedDuringRun(QStringLiteral("starting another run"))) return;
    state_.reporter.blnVerbose = true;
    verbose_.showWindow();
    // The flag changes before the signal goes out, here and after the run, so a slot that asks
    // inProgress() gets the new state.
    running_ = true;
    emit runningChanged(true);
    try {
        // A run that never reached the requests is a failure, whatever its counts say.
        if (!runner_->subRunPublish(retry, &helpPanel_))
            state_.reporter.subDisplayProgress(
                QStringLiteral("Publish Failed: no request was published, as the run could not "
                               "read them (the reason is in the lines before)"),
                &helpPanel_, QStringLiteral("LABEL CONTROL"), true);
    } catch (const std::exception& e) {
        // Nothing may leave an event handler: the window would go down with the run.
        state_.messages->show(QString(), QString::fromUtf8(e.what()), MsgIcon::Critical,
                              MsgButtons::Ok);
    }
    running_ = false;
    emit runningChanged(false);
}

}  // namespace vpub
