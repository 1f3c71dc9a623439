#include "base/running_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>

namespace os {
namespace {

constexpr size_t kKernelNameLength = 15;

// The text of a /proc file, or "" once the process is gone: a process reaped between the open
// and the read makes the read fail (ESRCH), which a stream would throw for.
std::string ReadProcFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return got < 0 ? "" : text;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Counts the live processes named `name` that `also` accepts (given their /proc folder).
int CountNamed(const std::string& name, const std::function<bool(const std::filesystem::path&)>& also) {
    std::string wanted = name.substr(0, kKernelNameLength);
    int count = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::string pid = it->path().filename().string();
        if (!AllDigits(pid)) continue;
        // "pid (name) state ...": the name may hold blanks and parentheses, so it ends at the
        // last ')'.
        const std::string text = ReadProcFile(it->path() / "stat");
        size_t open = text.find('(');
        size_t close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size()) {
            continue;  // gone meanwhile
        }
        char state = text[close + 2];
        if (state == 'Z' || state == 'X') continue;
        if (text.compare(open + 1, close - open - 1, wanted) == 0 && (!also || also(it->path()))) ++count;
    }
    return count;
}

}  // namespace

int CountRunningProcesses(const std::string& name) { return CountNamed(name, nullptr); }

int CountRunningProcessesIn(const std::string& name, const std::string& folder) {
    struct stat wanted {};
    if (::stat(folder.c_str(), &wanted) != 0) return 0;
    return CountNamed(name, [&wanted](const std::filesystem::path& process) {
        struct stat current {};
        return ::stat((process / "cwd").c_str(), &current) == 0 && current.st_dev == wanted.st_dev &&
               current.st_ino == wanted.st_ino;
    });
}

}  // namespace os
