#pragma once
// A real program run as a child of a test: an argument vector (never a shell), the test's
// environment with changes, bytes or a file on its standard input, its standard output and
// error captured together, and a time limit after which it (and anything it started) is ended.
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ChildOptions {
    // Bytes written to the child's stdin through a pipe. Without them (and without inputFile)
    // stdin is /dev/null.
    std::optional<std::string> input;
    // A file to read stdin from instead (when no input is given).
    std::string inputFile;
    // Keep the input pipe open, silent, until the child has ended (after writing `input`).
    bool holdInputOpen = false;
    // Environment changes: a value sets the variable, std::nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
    // Start the child with only the `env` values that are set, not the test's environment.
    bool cleanEnvironment = false;
    std::string workingFolder;  // empty: the test's
    int niceValue = 0;          // added to the child's nice value when not 0
    // RunChild ends the child after this many real seconds; generous, so that only a hang
    // reaches it on a busy machine.
    double limitSeconds = 120.0;
};

struct ChildResult {
    int exitCode = -1;      // -1 when it did not exit by itself (signal, time limit, no start)
    int signal = 0;         // the signal that ended it, if one did
    bool timedOut = false;  // ended by the test: the time limit or Kill
    std::string output;     // stdout and stderr together
};

// A child that runs while the test goes on.
class Child {
public:
    Child();
    ~Child();  // ends a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False, with the reason in the output, when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    pid_t Id() const;
    // Waits up to `seconds` of real time; the result once the child has ended, else nothing.
    std::optional<ChildResult> Wait(double seconds);
    // Sends the signal to the child alone (nothing once it has ended).
    void Signal(int signal);
    // Ends the child and everything it started (SIGKILL to its process group) and reaps it.
    ChildResult Kill();
    // What the child has written so far.
    std::string OutputSoFar() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs the child to its end, or to the options' time limit (then it is ended: timedOut).
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The path of a program of the suite in the build's bin/ folder.
std::string SuiteProgram(const std::string& name);

}  // namespace test_support
