#pragma once
// Helpers for the forms' tests: a script from text, the log lines the forms wrote, a
// temporary folder (the suite's own).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/forms/forms_log.h"
#include "platform/kit/input_script.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace forms::testing {

inline void UseScript(const std::string& text) {
    kit::InputScript script = kit::InputScript::Parse(text, "test.script");
    kit::SetActiveInputScript(&script);
}

// The fatal exit writes its message to standard output; death tests read standard error.
inline void StdoutToStderr() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

inline void NoScript() { kit::SetActiveInputScript(nullptr); }

// Collects the forms' log lines while it lives.
class LogLines {
public:
    LogLines() {
        SetFormsLog([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogLines() { SetFormsLog({}); }
    bool Has(const std::string& text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

using TempFolder = test_support::TempFolder;

inline std::string ReadFile(const std::filesystem::path& path) { return test_support::ReadAll(path); }

}  // namespace forms::testing
