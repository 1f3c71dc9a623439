#pragma once
// Helpers for the forms' tests: a script from text, the log lines the forms wrote, a
// temporary folder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/forms/forms_log.h"
#include "platform/kit/input_script.h"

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

class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("orvi_forms_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace forms::testing
