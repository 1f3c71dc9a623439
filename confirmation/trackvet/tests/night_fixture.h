#pragma once
// A night to confirm, made in a temporary station: FF files drawn with meteors where the tracks
// say, a detection file written by the library, CAL files of the simulated sky's plate, the
// camera sites and a small shower calendar. The programs run as child processes in it,
// offscreen, driven by an input script, their windows saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/tests/shower_track.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_config.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/files.h"
#include "tests/support/station/cal_files.h"
#include "tests/support/station/detection_files.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"

namespace nightfixture {

namespace fs = std::filesystem;

constexpr int kRows = 480, kCols = 640, kFrames = 64;
constexpr double kRate = 25.0;
constexpr double kLatitude = 45.0, kLongitudeWest = 75.0;
// The night: 2026-12-14, FF files from 03:30:00 UT.
constexpr int kYear = 2026, kMonth = 12, kDay = 14, kHour = 3, kMinute = 30;

inline std::string ReadFile(const std::string& path) { return test_support::ReadAll(path); }
inline void WriteFile(const std::string& path, const std::string& text) { test_support::WriteAll(path, text); }

// The FF name of camera `camera` starting `second` seconds after 03:30:00.
inline std::string FFName(int camera, int second) {
    return test_support::FFName(camera, {kYear, kMonth, kDay, kHour, kMinute + second / 60, second % 60, 0});
}

inline double FFJulianDate(int second) {
    return common::astro::JulianDateTime(kYear, kMonth, kDay, kHour, kMinute + second / 60, second % 60, 0);
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

class Night {
public:
    explicit Night(const std::string& sessionParent = "ArchivedFiles",
                   const std::string& sessionName = "2026_12_14_01_00_00") {
        station_ = temp_.Folder() + "ORVI/";
        ffFolder_ = station_ + sessionParent + "/" + sessionName + "/";
        calFolder_ = station_ + "Cal/";
        confirmedFolder_ = station_ + "ConfirmedFiles/" + sessionName + "/";
        fs::create_directories(ffFolder_);
        fs::create_directories(calFolder_);
        WriteSites({101, 102});
    }
    std::string Root() const { return temp_.Folder(); }
    const std::string& Station() const { return station_; }
    const std::string& FFFolder() const { return ffFolder_; }
    const std::string& CALFolder() const { return calFolder_; }
    const std::string& Confirmed() const { return confirmedFolder_; }

    void WriteSites(const std::vector<int>& cameras) {
        const station_maker::SiteSpec sites{.cameras = cameras,
                                      .latitudeDeg = kLatitude,
                                      .longitudeWestDeg = kLongitudeWest,
                                      .name = "Test Station",
                                      .cameraModel = "test {camera6}",
                                      .frameRate = kRate};
        std::string error;
        EXPECT_TRUE(station_maker::WriteSites(calFolder_, sites, &error)) << error;
    }

    // A CAL file of the simulated sky's plate for the camera, calibrated at 03:00 UT; its name.
    std::string WriteCal(int camera) {
        grabbers::sky::SkyConfig sky;
        sky.rows = kRows;
        sky.cols = kCols;
        sky.frameRate = kRate;
        sky.cameras = {camera};
        grabbers::sky::SkyCalSite site{kLongitudeWest, kLatitude, 0.25};
        std::tm t{};
        t.tm_year = kYear - 1900;
        t.tm_mon = kMonth - 1;
        t.tm_mday = kDay;
        t.tm_hour = 3;
        const int64_t ms = static_cast<int64_t>(timegm(&t)) * 1000;
        std::string error;
        const std::string path = grabbers::sky::WriteSkyCalFile(calFolder_, sky, 0, ms, site, &error);
        EXPECT_FALSE(path.empty()) << error;
        return fs::path(path).filename().string();
    }

    // The camera's CAL file damaged in each way every reader refuses, one copy per damage of
    // station_maker::OutOfRangeCalDamages(); their names, in that order.
    std::vector<std::string> WriteDamagedCals(int camera) {
        const std::vector<std::string> names = station_maker::WriteDamagedCalCopies(
            calFolder_ + WriteCal(camera), station_maker::OutOfRangeCalDamages());
        EXPECT_EQ(names.size(), station_maker::OutOfRangeCalDamages().size());
        return names;
    }

    // A calendar with one shower whose radiant stands 10 degrees from the zenith at the night's
    // first FF file, and a second one below the horizon. Returns the radiant (radians).
    void WriteCalendar(double& ra, double& dec, double velocity = 35.0) {
        const double jd = FFJulianDate(0);
        char raText[32], decText[32];
        std::snprintf(raText, sizeof raText, "%.4f", common::astro::LocalSiderealTime(jd, kLongitudeWest));
        std::snprintf(decText, sizeof decText, "%.4f", kLatitude + 10.0);
        const double pi = 4.0 * std::atan(1.0);
        ra = std::atof(raText) * pi / 180.0;
        dec = std::atof(decText) * pi / 180.0;
        char zenith[256], low[256];
        std::snprintf(zenith, sizeof zenith, "ZEN 12/01 12/31 262.0 %s %s 0.0 0.0 3.0 %.1f 2.5 10.0 100.0 80.0",
                      raText, decText, velocity);
        std::snprintf(low, sizeof low, "LOW 12/01 12/31 262.0 %.4f -50.0 0.0 0.0 3.0 35.0 2.5 10.0 100.0 80.0",
                      std::fmod(std::atof(raText) + 180.0, 360.0));
        WriteFile(Root() + "IMOcalendar.txt", station_maker::ShowerCalendarText({zenith, low}));
    }

    // A track of the calendar's zenith shower (or a plain one with `plain`), in camera 101's FF
    // file starting `second` seconds after 03:30:00.
    common::detections::FTPMeteorRecord ShowerTrack(int camera, int second, const std::string& calName, double ra,
                                                    double dec, int segments = 12, double firstFrame = 20.0) {
        showertest::TrackPlan plan;
        plan.jd = FFJulianDate(second);
        plan.latitudeDeg = kLatitude;
        plan.longitudeWestDeg = kLongitudeWest;
        plan.radiantRA = ra;
        plan.radiantDec = dec;
        plan.velocity = 35.0;
        plan.heightKm = 90.0;
        plan.segments = segments;
        plan.firstFrame = firstFrame;
        plan.frameRate = kRate;
        common::detections::FTPMeteorRecord r = showertest::MakeShowerTrack(plan);
        Finish(r, camera, second, calName);
        return r;
    }

    // A plain track: segments at frames from firstFrame, positions along a line.
    common::detections::FTPMeteorRecord PlainTrack(int camera, int second, const std::string& calName, int segments,
                                                   double firstFrame = 20.0, double col0 = 200.0, double row0 = 300.0) {
        common::detections::FTPMeteorRecord r;
        r.segments = segments;
        r.frameRate = kRate;
        for (int k = 0; k < segments; ++k) {
            r.frame[k] = firstFrame + k;
            r.column[k] = col0 + 8.0 * k;
            r.row[k] = row0 - 4.0 * k;
            r.ra[k] = 120.0 + 0.2 * k;
            r.dec[k] = 30.0 - 0.1 * k;
            r.azimuth[k] = 200.0;
            r.elevation[k] = 50.0;
            r.intensity[k] = 400 + k;
        }
        Finish(r, camera, second, calName);
        return r;
    }

    // FF file with a bright 3 x 3 dot at every segment of the tracks, in its frame.
    void WriteFF(const std::string& name, int camera, const std::vector<common::detections::FTPMeteorRecord>& tracks,
                 int rows = kRows, int cols = kCols, double rate = kRate) {
        const test_support::FFShape shape{rows, cols, kFrames, camera, 1, 0, rate};
        test_support::WriteFF(
            ffFolder_, shape,
            [&](int n, std::vector<uint8_t>& frame) {
                for (size_t i = 0; i < frame.size(); ++i)
                    frame[i] = static_cast<uint8_t>(30 + (i * 7 + static_cast<size_t>(n) * 13) % 5);
                for (const common::detections::FTPMeteorRecord& t : tracks) {
                    for (int k = 0; k < t.segments; ++k) {
                        if (static_cast<int>(t.frame[k]) != n) continue;
                        const int r0 = static_cast<int>(t.row[k]), c0 = static_cast<int>(t.column[k]);
                        for (int y = r0 - 1; y <= r0 + 1; ++y)
                            for (int x = c0 - 1; x <= c0 + 1; ++x)
                                if (y >= 0 && y < rows && x >= 0 && x < cols)
                                    frame[static_cast<size_t>(y) * cols + x] = 200;
                    }
                }
            },
            name);
    }

    // The detection file in the FF folder; its path. Its header names the FF folder, or the
    // folder given (where a night was before it moved).
    std::string WriteDetections(const std::vector<common::detections::FTPMeteorRecord>& tracks,
                                const std::string& name = "FTPdetectinfo_0101_2026_12_14.txt",
                                const std::string& headerFFFolder = "") {
        const std::string path = ffFolder_ + name;
        std::string error;
        EXPECT_TRUE(station_maker::WriteDetectionFile(path, headerFFFolder.empty() ? ffFolder_ : headerFFFolder,
                                                      calFolder_, tracks, &error))
            << error;
        return path;
    }

    // Runs a program of the build in the station's root (where IMOcalendar.txt lies), offscreen,
    // with the script, its windows saved into Root()/windows. `during` runs once the child has
    // started, with its process id (for signals).
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& script, const std::map<std::string, std::string>& env = {},
                  const std::function<void(pid_t, const std::string&)>& during = {}) {
        const std::string scriptPath = Root() + "script.txt";
        WriteFile(scriptPath, script);
        const std::string outPath = Root() + "output.txt";
        fs::remove(outPath);
        fs::create_directories(Root() + "windows");
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(Root().c_str()) != 0) _exit(126);
            setenv("ORVI_INPUT_SCRIPT", scriptPath.c_str(), 1);
            setenv("ORVI_KIT_SAVE_DIR", (Root() + "windows").c_str(), 1);
            setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("ORVI_CLOCK_SPEED", "20", 1);
            for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            FILE* out = std::fopen(outPath.c_str(), "wb");
            if (out == nullptr) _exit(126);
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            std::vector<std::string> words{std::string(ORVI_BIN_DIR) + "/" + program};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (during) during(pid, outPath);
        RunResult result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.output = ReadFile(outPath);
        return result;
    }

private:
    void Finish(common::detections::FTPMeteorRecord& r, int camera, int second, const std::string& calName) {
        r.ffName = FFName(camera, second);
        r.calName = calName;
        r.camera = camera;
        r.meteorNumber = ++meteors_;
        r.hnr = 12.3;
        r.mle = 45.6;
        r.bin = 7.8;
        r.pixelsPerFrame = 3.5;
        r.rho = 0.0;
        r.phi = 0.0;
        r.year = kYear;
        r.month = kMonth;
        r.day = kDay;
        r.hour = kHour;
        r.minute = kMinute + second / 60;
        r.second = second % 60;
    }

    test_support::TempFolder temp_;  // named after the running test
    std::string station_, ffFolder_, calFolder_, confirmedFolder_;
    int meteors_ = 0;
};

// Waits (up to a generous deadline) until the file holds the text.
inline bool WaitForText(const std::string& path, const std::string& text, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The records of a detection-format file, each as its text (separator line included).
inline std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    const std::string rule(55, '-');
    size_t at = text.find("\r\n" + rule + "\r\n");
    // The header's own rules have 53 hyphens; records start at the 55-hyphen rules.
    while (at != std::string::npos) {
        const size_t start = at + 2;
        const size_t next = text.find("\r\n" + rule + "\r\n", start);
        records.push_back(text.substr(start, next == std::string::npos ? std::string::npos
                                                                        : next + 2 - start));
        at = next;
    }
    return records;
}

inline std::string CountLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

}  // namespace nightfixture
