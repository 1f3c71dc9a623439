#pragma once
// A station folder for Duskwatch in a temporary folder, and Duskwatch run on it as a process:
// offscreen, a fixed time zone, its clock offset to a chosen local time and sped up, its input
// script, free disk space and save folder set through the environment.
//
// The station's capture program is the recorder stand-in under the name grab2255 (in the
// station folder, so it is found before the real one). The station has no
// Sensoray812_config.txt: its scheduler is a lone station's (board 0), which waits for the other
// schedulers of its own station folder only, never for other tests' running meanwhile.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/process.h"
#include "scheduler/date_time.h"
#include "scheduler/sun_times.h"
#include "scheduler/tests/temp_folder.h"
#include "tests/support/station/grabber_files.h"
#include "tests/support/station/station_files.h"

namespace scheduler_test {

inline constexpr char kZone[] = "America/Toronto";
inline constexpr double kLatitude = 45.0, kLongitudeWest = 75.5;

struct DuskwatchRun {
    int exitCode = -1;
    std::string log;   // the DuskwatchGUI*.log file
    std::string dump;  // the labels saved by the script's "save labels"
    std::vector<std::string> logNames;
};

class DuskwatchStation {
public:
    explicit DuskwatchStation(const std::string& name) : temp_(name), station_(temp_.Path() / "ORVI") {
        std::filesystem::create_directories(station_ / "logs");
        std::filesystem::create_directories(station_ / "Cal");
        setenv("TZ", kZone, 1);
        tzset();
        Ini("CaptureProgram=grab2255.exe\r\ncameralist=000101 000102\r\nSunAngle=-12\r\n"
            "Ncameras=2\r\ndiskspacewarning.days=3\r\n"
            "IdMessage1.Recipients.Address4=first@example.org\r\n"
            "IdMessage1.Recipients.Address1=second@example.org\r\n");
        // The window shows the latitude and longitude as the file writes them ("45.0", "75.5").
        std::string error;
        EXPECT_TRUE(station_maker::WriteSites(Path("Cal"),
                                              {.cameras = {101, 201},
                                         .latitudeDeg = kLatitude,
                                         .longitudeWestDeg = kLongitudeWest,
                                         .decimals = 1,
                                         .code = "ABC",
                                         .name = "Station"},
                                              &error))
            << error;
        StandIn("grab2255");
        // The mail sender: keeps every job it is given.
        WriteBytes(Path("sendout"), "#!/bin/sh\ncat Mail.tmp >> mails.txt\necho ===== >> mails.txt\n");
        std::filesystem::permissions(Path("sendout"), std::filesystem::perms::owner_all);
    }
    // Every mail job the night gave the sender (Mail.tmp as it was, then a line "=====").
    std::string Mails() const { return ReadBytes(Path("mails.txt")); }

    // The board number of Sensoray812_config.txt; negative: no file.
    void Board(int board) const {
        std::filesystem::remove(Path("Sensoray812_config.txt"));
        if (board >= 0) WriteBytes(Path("Sensoray812_config.txt"), station_maker::Sensoray812ConfigText({.board = board}));
    }
    // The recorder stand-in in the station folder under a program's name; `behaviour` as the
    // recorder takes it ("23", "0 5000", "kill").
    void StandIn(const std::string& name, const std::string& behaviour = "0") {
        std::filesystem::remove(Path(name));
        std::filesystem::create_symlink(std::string(ORVI_BIN_DIR) + "/recorder", Path(name));
        Env("ORVI_RECORDER_" + name, behaviour);
    }
    void Env(const std::string& name, const std::optional<std::string>& value) {
        for (auto& [n, v] : env_) {
            if (n == name) {
                v = value;
                return;
            }
        }
        env_.emplace_back(name, value);
    }
    // What the stand-ins recorded (recorder format).
    std::string Recorded() const { return ReadBytes((temp_.Path() / "recorder.txt").string()); }

    std::string Path(const std::string& name) const { return (station_ / name).string(); }
    void Ini(const std::string& text) const { WriteBytes(Path("OrviGUI.ini"), text); }
    void Sites(const std::string& text) const { WriteBytes(Path("Cal/CameraSites.txt"), text); }
    void Dongles(const std::string& text) const { WriteBytes(Path("DonglesConfig.txt"), text); }
    void Script(const std::string& text) const { WriteBytes((temp_.Path() / "script.txt").string(), text); }
    void PowerScripts() const {
        WriteBytes(Path("camera_on.bat"), "echo on >> power.txt\n");
        WriteBytes(Path("camera_off.bat"), "echo off >> power.txt\nexit 3\n");
    }

    // Tonight's sun times at the station as Duskwatch computes them for a moment.
    static scheduler::SunTimes SunAt(long double unixSeconds, long double sunAngle = -12.0L) {
        return scheduler::ComputeSunTimes({kLatitude, kLongitudeWest, 90.0L - sunAngle}, unixSeconds);
    }

    // Runs Duskwatch with its clock starting at `startUnix` and running `speed` times fast.
    DuskwatchRun Run(long double startUnix, double speed, std::optional<long long> freeBytes = std::nullopt,
                     double realTimeoutSeconds = 300.0) const {
        return RunWhile(startUnix, speed, freeBytes, realTimeoutSeconds, [](os::Process&) {});
    }

    // The same, with `during` called once Duskwatch has started (with its process).
    // Starts Duskwatch as Run does, without waiting for it.
    bool Start(os::Process& process, long double startUnix, double speed, std::optional<long long> freeBytes = std::nullopt,
               std::string* error = nullptr) const {
        os::ProcessOptions options;
        options.workingFolder = station_.string();
        options.stderrPath = (temp_.Path() / "stderr.txt").string();
        double offset = static_cast<double>(startUnix) - os::UnixMillisecondsUTC() / 1000.0;
        options.environment = {
            {"TZ", std::string(kZone)},
            {"QT_QPA_PLATFORM", std::string("offscreen")},
            {"ORVI_CLOCK_OFFSET_S", std::to_string(offset)},
            {"ORVI_CLOCK_SPEED", std::to_string(speed)},
            {"ORVI_INPUT_SCRIPT", (temp_.Path() / "script.txt").string()},
            {"ORVI_KIT_SAVE_DIR", (temp_.Path() / "save").string()},
            {"ORVI_FREE_DISK_BYTES", freeBytes ? std::optional<std::string>(std::to_string(*freeBytes))
                                               : std::optional<std::string>()},
            {"ORVI_RECORDER_LOG", (temp_.Path() / "recorder.txt").string()},
            {"ORVI_FATAL_PAUSE_SCALE", std::string("0")},
        };
        options.environment.insert(options.environment.end(), env_.begin(), env_.end());
        if (!std::filesystem::exists(temp_.Path() / "script.txt")) Script("close\n");
        return process.Start(std::string(ORVI_BIN_DIR) + "/Duskwatch", {}, options, error);
    }

    template <typename During>
    DuskwatchRun RunWhile(long double startUnix, double speed, std::optional<long long> freeBytes,
                          double realTimeoutSeconds, During during) const {
        DuskwatchRun run;
        const std::vector<LogFile> logsBefore = Logs();
        os::Process process;
        std::string error;
        if (!Start(process, startUnix, speed, freeBytes, &error)) {
            run.log = "start failed: " + error;
            return run;
        }
        during(process);
        // Real seconds: the test's own clock is not sped up.
        auto code = process.Wait(realTimeoutSeconds * 1000.0);
        if (!code) {
            process.Kill();
            run.exitCode = -2;
        } else {
            run.exitCode = *code;
        }
        // The logs this run wrote (the night's log moves into each submission and a further
        // session's lines start a file of their own), oldest first; an earlier run's logs that
        // this run left as they were are not taken.
        std::vector<LogFile> written;
        for (const LogFile& log : Logs()) {
            bool unchanged = false;
            for (const LogFile& old : logsBefore) unchanged = unchanged || (old.path == log.path && old.time == log.time);
            if (!unchanged) written.push_back(log);
        }
        std::sort(written.begin(), written.end(), [](const LogFile& a, const LogFile& b) { return a.time < b.time; });
        for (const LogFile& log : written) run.log += ReadBytes(log.path.string());
        for (const auto& e : std::filesystem::directory_iterator(station_ / "logs")) {
            run.logNames.push_back(e.path().filename().string());
        }
        run.dump = ReadBytes((temp_.Path() / "save" / "labels.txt").string());
        return run;
    }

    const std::filesystem::path& Temp() const { return temp_.Path(); }

    // Everything Duskwatch's logs hold now, oldest log first (also while it runs).
    std::string LogsSoFar() const {
        std::vector<LogFile> logs = Logs();
        std::sort(logs.begin(), logs.end(), [](const LogFile& a, const LogFile& b) { return a.time < b.time; });
        std::string text;
        for (const LogFile& log : logs) text += ReadBytes(log.path.string());
        return text;
    }

private:
    struct LogFile {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
    };
    // Duskwatch's logs: in logs/ and in each submission's Logs/.
    std::vector<LogFile> Logs() const {
        std::vector<LogFile> logs;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(station_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::string folder = it->path().parent_path().filename().string();
            if (name.rfind("DuskwatchGUI", 0) != 0 || (folder != "logs" && folder != "Logs")) continue;
            logs.push_back({it->path(), std::filesystem::last_write_time(it->path(), ec)});
        }
        return logs;
    }

    TempFolder temp_;
    std::filesystem::path station_;
    std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

// The pid of the running child named `name` of the process, or 0.
inline pid_t ChildNamed(pid_t parent, const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadBytes((e.path() / "stat").string());
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        if (stat.substr(open + 1, close - open - 1) != name) continue;
        if (std::atoi(stat.c_str() + close + 4) == parent) return static_cast<pid_t>(std::atoi(pid.c_str()));
    }
    return 0;
}

// The files named FF_*.bin below a folder, every level.
inline std::vector<std::filesystem::path> FFFiles(const std::string& capturedFiles) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(capturedFiles, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("FF_", 0) == 0 && it->path().extension() == ".bin") files.push_back(it->path());
    }
    return files;
}

// The local time of day, in seconds, of the log line that holds `text` (first one); -1 if none.
inline double LoggedSecondsOfDay(const std::string& log, const std::string& text) {
    size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    size_t lineStart = log.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    int y, mo, d, h, mi, s;
    if (std::sscanf(log.c_str() + lineStart, "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
    return h * 3600.0 + mi * 60.0 + s;
}

// The local day's seconds of an instant, and the difference of two times of day on a clock
// that may wrap at midnight.
inline double SecondsOfDay(long double unixSeconds) {
    return static_cast<double>(scheduler::LocalSecondsOfDay(unixSeconds));
}
inline double DayDifference(double a, double b) {
    double d = std::fmod(a - b + 86400.0 * 1.5, 86400.0) - 43200.0;
    return d;
}

// The given seconds after the test day's sunset (in the tests' zone): a night run started
// then begins at once, inside the start-up.
inline long double AfterSunset(long double seconds = 60) {
    setenv("TZ", kZone, 1);
    tzset();
    return DuskwatchStation::SunAt(scheduler::UnixFromLocal(2024, 12, 10, 12, 0, 0)).sunset + seconds;
}

// The mail recipient the nights of these tests are set up with.
inline constexpr char kMailBase[] = "IdMessage1.Recipients.Address4=first@example.org\r\n";

}  // namespace scheduler_test
