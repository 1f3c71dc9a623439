/*
 * Lists, checks and ends running processes by reading /proc. Each numeric folder's stat line gives
 * the name, state and start time in clock ticks. Processes are picked by name, cut to the kernel's
 * length, and optionally by working folder. An identity "pid:startTicks" ties a process to one
 * start, so a reused pid is not taken for the old process. EndProcess sends signals and polls that
 * identity until the process is gone.
 */
#include "base/running_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>

#include "base/clock.h"

namespace os {
namespace {

// The kernel keeps at most 15 characters of a name, so wanted names are cut to that before
// comparing.
constexpr size_t kKernelNameLength = 15;
// /proc/<pid>/stat's start time: the 22nd field, the 20th after the name.
constexpr int kStartTimeAfterName = 19;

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
    // A failed read gives "" even when some bytes were already read.
    return got < 0 ? "" : text;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The parts of /proc/<pid>/stat the process table needs.
struct StatLine {
    std::string name;
    char state = 'X';
    unsigned long long startTicks = 0;
};

bool ReadStat(const std::filesystem::path& processFolder, StatLine& stat) {
    // "pid (name) state ...": the name may hold blanks and parentheses, so it ends at the last
    // ')'.
    const std::string text = ReadProcFile(processFolder / "stat");
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    // The state sits two characters after the last ')', past the blank. Text too short to hold it
    // counts as a process that has gone.
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size()) {
        return false;  // gone meanwhile
    }
    stat.name = text.substr(open + 1, close - open - 1);
    stat.state = text[close + 2];
    // The state is field 0 of this stream, so the 22nd field of the line is index 19.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 0; i <= kStartTimeAfterName && fields >> field; ++i) {
        if (i == kStartTimeAfterName) stat.startTicks = std::stoull(field);
    }
    return true;
}

// 'Z' is a zombie and 'X' is dead. StatLine also starts as 'X', so a line that was not read is not
// live.
bool Live(const StatLine& stat) { return stat.state != 'Z' && stat.state != 'X'; }

// Calls `found` for every live process named `name` that `also` accepts (given its /proc
// folder).
void ForEachNamed(const std::string& name, const std::function<bool(const std::filesystem::path&)>& also,
                  const std::function<void(const std::filesystem::path&, const StatLine&)>& found) {
    std::string wanted = name.substr(0, kKernelNameLength);
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        if (!AllDigits(it->path().filename().string())) continue;
        StatLine stat;
        if (!ReadStat(it->path(), stat) || !Live(stat)) continue;
        // Without an also test, every live process of that name is reported.
        if (stat.name == wanted && (!also || also(it->path()))) found(it->path(), stat);
    }
}

std::function<bool(const std::filesystem::path&)> WorkingIn(const std::string& folder) {
    struct stat wanted {};
    // A folder that cannot be stat'd matches no process, so the counts are 0 and the list is
    // empty.
    if (::stat(folder.c_str(), &wanted) != 0) return [](const std::filesystem::path&) { return false; };
    // The device and inode are compared, so the same folder reached through another path or a link
    // still matches.
    return [wanted](const std::filesystem::path& process) {
        struct stat current {};
        return ::stat((process / "cwd").c_str(), &current) == 0 && current.st_dev == wanted.st_dev &&
               current.st_ino == wanted.st_ino;
    };
}

// Parts end at each NUL, and a final NUL adds no empty part: "a\0b\0" gives "a" and "b".
std::vector<std::string> NulSeparated(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

double SecondsOf(clockid_t clock) {
    timespec now {};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

std::string IdentityOf(int pid, unsigned long long startTicks) {
    return std::to_string(pid) + ":" + std::to_string(startTicks);
}

bool SplitIdentity(const std::string& identity, int& pid, unsigned long long& startTicks) {
    size_t colon = identity.find(':');
    if (colon == std::string::npos || !AllDigits(identity.substr(0, colon)) || !AllDigits(identity.substr(colon + 1)) ||
        colon > 9) {
        return false;
    }
    pid = std::stoi(identity.substr(0, colon));
    startTicks = std::stoull(identity.substr(colon + 1));
    // A pid of 0 is refused.
    return pid > 0;
}

}  // namespace

int CountRunningProcesses(const std::string& name) {
    int count = 0;
    ForEachNamed(name, nullptr, [&count](const std::filesystem::path&, const StatLine&) { ++count; });
    return count;
}

int CountRunningProcessesIn(const std::string& name, const std::string& folder) {
    int count = 0;
    ForEachNamed(name, WorkingIn(folder), [&count](const std::filesystem::path&, const StatLine&) { ++count; });
    return count;
}

std::vector<RunningProcess> RunningProcessesIn(const std::string& name, const std::string& folder) {
    std::vector<RunningProcess> processes;
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ForEachNamed(name, WorkingIn(folder), [&](const std::filesystem::path& processFolder, const StatLine& stat) {
        RunningProcess process;
        process.pid = std::stoi(processFolder.filename().string());
        process.identity = IdentityOf(process.pid, stat.startTicks);
        // The start time counts from boot, as CLOCK_BOOTTIME does.
        process.realSecondsRunning = SecondsOf(CLOCK_BOOTTIME) - static_cast<double>(stat.startTicks) / ticksPerSecond;
        // The wall-clock start is derived from the running time, so it moves if the wall clock is
        // changed.
        process.startUnixSeconds = SecondsOf(CLOCK_REALTIME) - process.realSecondsRunning;
        process.arguments = NulSeparated(ReadProcFile(processFolder / "cmdline"));
        process.environment = NulSeparated(ReadProcFile(processFolder / "environ"));
        processes.push_back(std::move(process));
    });
    return processes;
}

std::string EnvironmentValue(const RunningProcess& process, const std::string& name) {
    const std::string prefix = name + "=";
    for (const std::string& entry : process.environment) {
        // The first entry with that prefix wins.
        if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    }
    return "";
}

std::string OwnProcessIdentity() {
    StatLine stat;
    // If the stat line cannot be read, startTicks stays 0.
    ReadStat("/proc/self", stat);
    return IdentityOf(static_cast<int>(::getpid()), stat.startTicks);
}

bool ProcessIdentityRunning(const std::string& identity) {
    int pid = 0;
    unsigned long long startTicks = 0;
    if (!SplitIdentity(identity, pid, startTicks)) return false;
    StatLine stat;
    // A pid reused by a later process has other start ticks, so it does not count as running.
    return ReadStat("/proc/" + std::to_string(pid), stat) && Live(stat) && stat.startTicks == startTicks;
}

bool EndProcess(const RunningProcess& process, double graceMs, double killWaitMs,
                const std::function<bool()>& stopRequested) {
    // Polls until the identity is gone, the time runs out, or cutShort returns true.
    auto waitGone = [&process](double ms, const std::function<bool()>& cutShort) {
        const double end = ClockSeconds() + ms / 1000.0;
        while (ProcessIdentityRunning(process.identity)) {
            if (ClockSeconds() >= end || (cutShort && cutShort())) return false;
            SleepMs(20.0 * ClockSpeed());  // 20 ms of real time
        }
        return true;
    };
    if (!ProcessIdentityRunning(process.identity)) return true;
    ::kill(process.pid, SIGTERM);
    ::kill(process.pid, SIGCONT);
    if (waitGone(graceMs, stopRequested)) return true;
    // The identity is checked again so that SIGKILL does not reach a new process that reused the
    // pid.
    if (ProcessIdentityRunning(process.identity)) ::kill(process.pid, SIGKILL);
    // The wait after SIGKILL cannot be cut short by stopRequested.
    return waitGone(killWaitMs, {});
}

}  // namespace os
