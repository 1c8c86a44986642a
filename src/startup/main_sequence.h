#pragma once

#include <functional>

#include "startup/app_state.h"
#include "startup/command_line.h"

namespace vpub {

// Exit statuses of a batch run, for schedulers. A run stopped by a signal ends with 128 plus
// the signal's number (130 after SIGINT, 143 after SIGTERM).
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitSomeFailed = 1,
    kExitStartupEnded = 2,
    kExitUsage = 64,   // an unknown option: nothing was done (EX_USAGE)
    kExitLocked = 75,  // another publisher holds the workstation: try later (EX_TEMPFAIL)
    kExitConfig = 78   // --check found a problem (EX_CONFIG)
};

// The editor is shown through this hook so that the core links no window code.
using ShowEditorFn = std::function<bool(AppState&)>;

// Main's sequence. Returns the exit status of a batch run; for the editor, returns 0 after
// showing the window (the caller then runs the event loop). With --check, the checks instead
// of the run (0 or kExitConfig); with --metrics, a batch run's summary is written at its end.
int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor);

// Closes the data set's connections; errors are ignored.
void subCloseDown(AppState& state);

}  // namespace vpub
