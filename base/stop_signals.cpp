#include "base/stop_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace os {
namespace {

// A lock-free atomic is safe in a handler and orders the write for the threads that poll it
// (a signal raised on one thread is handled there, while another thread reads the flag).
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return received.load(); }

void ClearStopSignal() { received.store(0); }

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace os
