/*
 * Checks the forms' exception hook: an exception thrown in a handler reaches it and the program
 * goes on, while an uncaught exception and a fatal signal are logged before the process ends. The
 * two fatal cases are death tests, so their hook writes to standard error, where the test reads
 * it.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms_test_support.h"
#include "platform/forms/exception_log.h"
#include "platform/forms/form.h"
#include "platform/forms/qt_dialogs.h"

using namespace forms::testing;

namespace {

// Prints the kind (a Signal kind as OS), the text and whether a trace came, all on one line that a
// death test can match.
void HookToStderr() {
    forms::SetExceptionHook([](forms::ExceptionKind kind, const std::string& what, const std::string& trace) {
        std::fprintf(stderr, "%s %s %s\n", kind == forms::ExceptionKind::Signal ? "OS" : "HOOK", what.c_str(),
                     trace.empty() ? "no-trace" : "with-trace");
    });
}

TEST(ExceptionLog, HandlerExceptionsReachTheHookAndTheProgramGoesOn) {
    forms::EnsureApplication();
    std::vector<std::string> seen;
    forms::SetExceptionHook([&](forms::ExceptionKind kind, const std::string& what, const std::string&) {
        if (kind == forms::ExceptionKind::Handler) seen.push_back(what);
    });
    UseScript("answer OK\n");
    forms::Form form("Prog", "Prog 1.0", 200, 100);
    // RunHandler still reports the throwing handler as run; the hook sees only the exception's
    // text, and the script's answer dismisses the error box.
    EXPECT_TRUE(form.RunHandler("Go", [] { throw std::runtime_error("bad value"); }));
    NoScript();
    forms::SetExceptionHook({});
    EXPECT_EQ(seen, std::vector<std::string>{"bad value"});
}

TEST(ExceptionLog, AnUncaughtExceptionIsLoggedWithItsBacktrace) {
    // The threadsafe style re-runs the test program for the child instead of forking the current
    // process with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HookToStderr();
            try {
                throw std::runtime_error("nobody caught this");
            } catch (...) {
                std::terminate();  // what an exception that escapes main does
            }
        },
        "HOOK nobody caught this with-trace");
}

TEST(ExceptionLog, AFatalSignalIsLoggedAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HookToStderr();
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "OS signal 11");
}

}  // namespace
