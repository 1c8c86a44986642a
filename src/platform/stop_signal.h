#pragma once

namespace vpub {

// SIGTERM (a service being stopped) and SIGINT (Ctrl+C) end a batch run cleanly: the handler
// only notes the signal; the run looks at it between its steps, and the wait for a child
// stops the child. A second signal of either kind ends the program at once.
void installStopSignalHandlers();

// The signal that asked the program to stop, 0 while none did.
int stopSignal();
inline bool stopRequested() {
    return stopSignal() != 0;
}

// Asks for a stop as the signal would (tests), or forgets the request (0).
void setStopSignal(int signal);

}  // namespace vpub
