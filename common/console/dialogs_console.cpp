#include "common/console/dialogs_console.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/clock.h"
#include "base/console.h"
#include "common/text/format.h"

namespace common::console {
namespace {

// One line read straight from descriptor 0, a byte at a time, as the console prompts read it:
// nothing is buffered ahead, so the lines after it stay for the program's next prompt. A pipe
// is waited on with a deadline, so that a pipe nobody writes to cannot hold the program; a
// terminal waits for its person, a file ends by itself.
std::optional<std::string> ReadAnswerLine() {
    struct stat info;
    const bool bounded = fstat(STDIN_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
    const double deadline = os::ClockSeconds() + kPipedAnswerSeconds;
    std::string line;
    for (;;) {
        if (bounded) {
            const double left = deadline - os::ClockSeconds();
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                os::RealDuration(std::max(0.0, left) * 1000.0));
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&input, 1, static_cast<int>(wait.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                if (left > 0.0) continue;  // woke early: the clock decides
                os::ConsoleWrite(common::text::Format("\n No answer came within %.0f seconds \n", kPipedAnswerSeconds));
                return std::nullopt;
            }
        }
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // The end of the input: a last line without its newline still counts.
        if (got <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n') return line;
        line += c;
    }
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Patterns(const Request& request) {
    std::string all;
    for (const FileFilter& filter : request.filters) {
        for (const std::string& pattern : filter.patterns) {
            if (all.find(pattern) == std::string::npos) all += (all.empty() ? "" : " ") + pattern;
        }
    }
    return all;
}

}  // namespace

std::optional<std::string> AskOnConsole(const Request& request) {
    const bool folder = request.kind == Request::Kind::Folder;
    os::ConsoleWrite(common::text::Format("\n %s\n", request.title.c_str()));
    if (!folder && !request.filters.empty())
        os::ConsoleWrite(common::text::Format(" Files: %s\n", Patterns(request).c_str()));
    for (;;) {
        os::ConsoleWrite(common::text::Format(" Enter the %s path (an empty line cancels): ", folder ? "folder" : "file"));
        const std::optional<std::string> line = ReadAnswerLine();
        if (!line) {
            os::ConsoleWrite("\n");
            return std::nullopt;
        }
        std::string path = Trimmed(*line);
        if (path.empty()) return std::nullopt;
        std::error_code error;
        const bool exists = folder ? std::filesystem::is_directory(path, error)
                                   : std::filesystem::is_regular_file(path, error);
        if (exists) {
            while (folder && path.size() > 1 && path.back() == '/') path.pop_back();
            return path;
        }
        os::ConsoleWrite(common::text::Format(" %s is not an existing %s \n", path.c_str(), folder ? "folder" : "file"));
    }
}

}  // namespace common::console
