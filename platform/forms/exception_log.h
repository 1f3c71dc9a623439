#pragma once
// Exception logging of the window programs: every exception that a handler lets escape (caught
// at the handler boundary, form.h), an exception that nothing caught (std::terminate) and a
// fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) reach one hook, the last two with a
// back-trace. After an uncaught exception or a fatal signal the program ends as it would have
// without the hook (the signal's default action).
//
// The hook of a fatal signal runs inside the signal handler: it should only write its line
// (the program is going down; this is a best effort to leave a trace in its log).
#include <functional>
#include <string>

namespace forms {

enum class ExceptionKind {
    Handler,   // escaped a handler; the program goes on
    Uncaught,  // std::terminate: the program ends
    Signal,    // a fatal signal: the program ends
};

using ExceptionHook = std::function<void(ExceptionKind kind, const std::string& what, const std::string& backtrace)>;

// Sets the hook (an empty one removes it) and, on the first call, installs the terminate and
// signal handlers.
void SetExceptionHook(ExceptionHook hook);

// Hands an exception to the hook (the handler boundary does this); nothing without a hook.
void ReportException(ExceptionKind kind, const std::string& what, const std::string& backtrace = "");

// The calling thread's back-trace, one frame a line.
std::string Backtrace();

}  // namespace forms
