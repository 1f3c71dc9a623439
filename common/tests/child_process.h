#pragma once
// Runs a real program as a child for the tests: argument vector, no shell, its stdout captured.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildResult {
    int exitCode = -1;      // -1 when it did not exit normally
    std::string output;     // stdout and stderr together
};

struct ChildOptions {
    // Text written to the child's stdin through a pipe; without it (and without inputFile)
    // stdin is /dev/null.
    std::optional<std::string> input;
    // A file to read stdin from instead (when no input is given).
    std::string inputFile;
    // Keep the input pipe open, silent, until the child has ended (after writing `input`).
    bool holdInputOpen = false;
    // Environment changes: a value sets the variable, std::nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
};

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace testing_support
