/*
 * Records the first of SIGTERM, SIGINT or SIGHUP received after CatchStopSignals, for polling
 * through StopSignal until ClearStopSignal resets it.
 */
#include "platform/os/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace os {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) {
    // Later signals keep the first one's number.
    if (received == 0) received = signal;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return received; }

void ClearStopSignal() { received = 0; }

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace os
