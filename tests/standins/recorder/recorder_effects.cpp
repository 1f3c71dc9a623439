/*
 * Reads the program's _DO setting line by line and splits each line on tabs. It picks an action
 * from the first field and the field count, and texts pass through Unescape first. A failed action
 * is reported on stderr and does not stop the later lines.
 */
#include "tests/standins/recorder/recorder_effects.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "tests/standins/recorder/recorder_run.h"

namespace recorder {
namespace {

// Only a backslash followed by 'n' is replaced: "a\nb" becomes a, CR LF, b, while any other
// backslash is kept as is.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every tab splits, so empty fields survive and at least one field is always returned: "x\t\ty"
// gives x, "", y. This keeps f[0] below valid.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

void DoEffects(const std::string& programName) {
    const char* actions = std::getenv((BehaviourVariable(programName) + "_DO").c_str());
    if (actions == nullptr) return;
    std::istringstream lines(actions);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = Fields(line);
        std::error_code ec;
        // A known action with the wrong number of fields falls through to the unknown-action
        // message; an empty line is passed over silently.
        if (f[0] == "write" && f.size() == 3) {
            std::ofstream(f[1], std::ios::binary | std::ios::trunc) << Unescape(f[2]);
        } else if (f[0] == "append" && f.size() == 3) {
            std::ofstream(f[1], std::ios::binary | std::ios::app) << Unescape(f[2]);
        } else if (f[0] == "copy" && f.size() == 3) {
            std::filesystem::copy_file(f[1], f[2], std::filesystem::copy_options::overwrite_existing, ec);
        } else if (f[0] == "age" && f.size() == 3) {
            auto time = std::filesystem::last_write_time(f[1], ec);
            // A negative count moves the time later; atoi reads a non-number as 0, which leaves
            // the time unchanged.
            if (!ec) std::filesystem::last_write_time(f[1], time - std::chrono::seconds(std::atoi(f[2].c_str())), ec);
        } else if (f[0] == "mkdir" && f.size() == 2) {
            std::filesystem::create_directories(f[1], ec);
        } else if (!line.empty()) {
            std::cerr << programName << ": unknown action: " << line << "\n";
        }
        if (ec) std::cerr << programName << ": " << line << ": " << ec.message() << "\n";
    }
}

}  // namespace recorder
