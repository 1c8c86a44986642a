#include "platform/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace vpub {

namespace {

volatile std::sig_atomic_t requested = 0;

void onStopSignal(int signal) {
    if (requested != 0) {
        // Asked twice: the default action ends the program as soon as the handler returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    requested = signal;
}

}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT}) ::sigaction(signal, &action, nullptr);
}

int stopSignal() {
    return requested;
}

void setStopSignal(int signal) {
    requested = signal;
}

}  // namespace vpub
