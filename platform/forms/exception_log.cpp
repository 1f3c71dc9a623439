/*
 * Sends three kinds of failure to one stored hook: exceptions that callers pass to
 * ReportException, exceptions that reach std::terminate, and five fatal signals. SetExceptionHook
 * replaces the hook on every call but installs the terminate and signal handlers only on its first
 * call. The hook lives in a function-local static, so it already exists when any handler first
 * reaches it. After reporting, the terminate path calls the previous terminate handler and then
 * aborts. The signal path restores the default action and raises the signal again, so the program
 * ends as it would have without the hook.
 */
#include "platform/forms/exception_log.h"

#include <execinfo.h>
#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <exception>

namespace forms {
namespace {

ExceptionHook& Hook() {
    static ExceptionHook hook;
    return hook;
}

std::terminate_handler previousTerminate = nullptr;

void OnTerminate() {
    std::string what = "unknown exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    } else {
        what = "terminate called without an exception";
    }
    ReportException(ExceptionKind::Uncaught, what, Backtrace());
    // The earlier handler runs after the report; abort follows in case it returns.
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

void OnFatalSignal(int signal) {
    // Once only: a fault inside the hook ends the program at once.
    static volatile sig_atomic_t inside = 0;
    if (inside == 0) {
        inside = 1;
        ReportException(ExceptionKind::Signal, std::string("signal ") + std::to_string(signal) + " (" +
                                                   strsignal(signal) + ")",
                        Backtrace());
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void SetExceptionHook(ExceptionHook hook) {
    static bool installed = false;
    Hook() = std::move(hook);
    if (installed) return;
    installed = true;
    previousTerminate = std::set_terminate(OnTerminate);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

void ReportException(ExceptionKind kind, const std::string& what, const std::string& backtrace) {
    if (Hook()) Hook()(kind, what, backtrace);
}

std::string Backtrace() {
    void* frames[64];
    int count = backtrace(frames, 64);
    char** names = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += names != nullptr ? names[i] : "?";
        text += "\n";
    }
    std::free(names);
    return text;
}

}  // namespace forms
