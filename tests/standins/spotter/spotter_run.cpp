/*
 * Drives one detector call from start to exit code. Settings are loaded and the call is recorded
 * before the arguments are checked, so even a wrong call leaves a line in the call log. The FF
 * block is read next because FaultsApplyTo needs its name. An exit-code fault then returns before
 * the subset file is opened, a hang never returns, and a sleep only delays the normal path. After
 * that the subset file gets either the malformed record or the tracks found in the truth log.
 */
#include "tests/standins/spotter/spotter_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>

#include "platform/grabbers/sky/sky_truth_log.h"
#include "base/clock.h"
#include "base/env_number.h"
#include "tests/standins/spotter/detect_file.h"
#include "tests/standins/spotter/ff_block.h"
#include "tests/standins/spotter/spotter_settings.h"
#include "tests/standins/spotter/spotter_tracks.h"

namespace spotter {
namespace {

// Windows-style callers may quote the paths inside the argument itself.
std::string Unquote(std::string s) {
    // Only a pair of quotes around the whole argument is removed; a lone quote at one end stays.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// pid 0 asks about this process; real-time policies and the -1 error result all become
// "other-policy".
std::string SchedulingPolicy() {
    switch (sched_getscheduler(0)) {
        case SCHED_OTHER: return "other";
        case SCHED_BATCH: return "batch";
        case SCHED_IDLE: return "idle";
        default: return "other-policy";
    }
}

// The suite's programs make a detector idle from the parent right after its exec (an idle child
// could take seconds to reach the exec on a busy machine): a call recorded in that moment would
// show the priority it had before. The record waits for the change, long enough for a parent on
// saturated cores. Under ORVI_IDLE_PRIORITY=0 (the test runs) no change comes, so there is no wait.
void AwaitParentsPriority() {
    // A missing or unreadable variable counts as 1, so the wait runs. It polls every 2 ms and
    // gives up after 10 s, and the line then records the unchanged priority.
    if (os::EnvInteger("ORVI_IDLE_PRIORITY").value_or(1) == 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sched_getscheduler(0) == SCHED_OTHER && std::chrono::steady_clock::now() < until) usleep(2000);
}

void RecordCall(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty()) return;
    // The time is taken before the wait, so the line shows when the call came, not when the
    // priority changed.
    os::UtcTime t = os::SystemTimeUTC();
    AwaitParentsPriority();
    errno = 0;
    int niceValue = getpriority(PRIO_PROCESS, 0);
    char head[160];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03d pid=%d ppid=%d nice=%d sched=%s args=%zu",
                  t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, static_cast<int>(getpid()),
                  static_cast<int>(getppid()), niceValue, SchedulingPolicy().c_str(), args.size());
    std::string line = head;
    for (const auto& a : args) line += " \"" + a + "\"";
    line += "\r\n";
    // O_APPEND with the single write below keeps each line whole. The descriptor is closed on exec
    // and the file is created with mode 0644. A failure is only reported on stderr and never
    // changes the exit code.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cerr << "spotter: cannot record the call in " << path << "\n";
        return;
    }
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::cerr << "spotter: cannot record the call in " << path << "\n";
    ::close(fd);
}

}  // namespace

// args starts at the first real argument, without the program's name; arguments after the second
// are ignored.
int RunSpotter(const std::vector<std::string>& args, const std::string& programFolder) {
    std::string problems;
    SpotterSettings settings = LoadSpotterSettings(programFolder, &problems);
    if (!problems.empty()) std::cerr << "spotter: settings: " << problems;
    RecordCall(settings.callLog, args);

    if (args.size() < 2) {
        std::cerr << "spotter: usage: spotter <FF path> <subset detection file>\n";
        return 2;
    }
    std::string ffPath = Unquote(args[0]), subsetPath = Unquote(args[1]);
    FFBlock block;
    std::string error;
    if (!ReadFFBlock(ffPath, block, &error)) {
        std::cerr << "spotter: " << error << "\n";
        return 3;
    }

    // faulty is decided once from the block's name. Without FaultMatch every block is faulty, and
    // each fault then acts only when it is set.
    bool faulty = settings.FaultsApplyTo(block.name);
    if (faulty && settings.exitCode) return *settings.exitCode;
    // Sleeps in one-minute steps forever; only a kill ends the process.
    if (faulty && settings.hang)
        for (;;) os::SleepMs(60000.0);
    if (faulty && settings.sleepMs > 0.0) os::SleepMs(settings.sleepMs);

    DetectFile file;
    if (!OpenDetectFile(subsetPath, file, &error)) {
        std::cerr << "spotter: " << error << "\n";
        return 61;
    }
    // The malformed record replaces the honest tracks and still exits 0, so the fault shows only
    // in the file's contents.
    if (faulty && settings.malformed) {
        if (!AppendMalformedRecord(file, block, &error)) {
            std::cerr << "spotter: " << error << "\n";
            return 62;
        }
        return 0;
    }

    std::vector<std::string> truthProblems;
    // Without a truth log the list is empty, TracksInBlock finds nothing and AppendTracks writes
    // nothing, yet the exit code is 0.
    auto truth = settings.truthLog.empty() ? std::vector<grabbers::sky::SkyMeteorTruth>{}
                                           : grabbers::sky::ReadSkyTruthLog(settings.truthLog, &truthProblems);
    // Unreadable truth entries are only reported; the readable ones still count.
    for (const auto& p : truthProblems) std::cerr << "spotter: skipped " << p << "\n";
    auto tracks = TracksInBlock(block, truth);
    if (!AppendTracks(file, block, CalNameFor(file, block), tracks, &error)) {
        std::cerr << "spotter: " << error << "\n";
        return 62;
    }
    std::cout << "spotter: " << tracks.size() << " track(s) in " << block.name << "\n";
    return 0;
}

}  // namespace spotter
