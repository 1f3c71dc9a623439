#pragma once
// Child processes started from an argument vector, never through a shell.
//
// A child inherits no descriptors of ours: its standard streams are /dev/null unless the
// caller names files for them, everything else is closed. It may start at idle priority (nice
// 19 and the idle scheduling class), so that it only uses spare processor time; with
// ORVI_IDLE_PRIORITY=0 (the test runs set it) such a child keeps normal priority, because on a
// machine whose every core is busy an idle child may not run for minutes.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace os {

struct ProcessOptions {
    bool idlePriority = false;
    std::string workingFolder;  // empty: ours
    std::string stdoutPath;     // empty: /dev/null (appended to when given)
    std::string stderrPath;     // empty: /dev/null (appended to when given)
    int stdinFd = -1;           // -1: /dev/null; else the child reads this descriptor (the read
                                // end of a pipe the caller writes to and closes after Start)
    // Changes to the environment the child inherits: a value sets the variable, none removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts program (a path) with the arguments that follow argv[0]. False, with the reason
    // in *error, when the program cannot be started (missing, not executable, no process).
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options = {}, std::string* error = nullptr);

    bool Running() const { return pid_ > 0 && !exitCode_; }
    pid_t Id() const { return pid_; }

    // A wait of zero time: the exit code once the child has ended, else nothing.
    std::optional<int> Poll();
    // Waits up to the clock time-out (kInfinite from events.h: no limit) for the child to end.
    std::optional<int> Wait(double timeoutMs);
    // Ends the child (SIGKILL) and reaps it; its exit code is then 128 + 9.
    void Kill();
    // Ends the child in order, within a bound: asks it to end (SIGTERM), waits up to graceMs,
    // then ends it (SIGKILL) and waits up to killWaitMs more. True once it has ended and been
    // reaped; false for a child that not even SIGKILL ends in time (stuck in the kernel), which
    // is then left as it is rather than waited for without end.
    bool Terminate(double graceMs, double killWaitMs);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Runs a program to its end and returns its exit code (-1 when it could not start).
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options = {});

}  // namespace os
