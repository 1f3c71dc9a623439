// Nights with the real grab2255 on the simulated 2255: Duskwatch starts it at dusk on a station
// made by code and reads how it ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/duskwatch_station.h"
#include "tests/support/station/station_maker.h"
#include "tests/support/wait.h"

using common::ff::MTPcompression_UChar_FileValidity;

namespace fs = std::filesystem;
using scheduler_test::DuskwatchRun;
using scheduler_test::DuskwatchStation;
using scheduler_test::ChildNamed;
using scheduler_test::FFFiles;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A station of the simulated 2255 (cameras 101-104, 32 frames an FF file) with Duskwatch's
// settings; grab2255 is the real one, beside Duskwatch.
void MakeCaptureStation(DuskwatchStation& station) {
    station_maker::StationSpec spec;
    spec.folder = station.Temp().string();
    spec.programsFrom = ORVI_BIN_DIR;
    spec.framesPerFF = 32;
    spec.latitudeDeg = scheduler_test::kLatitude;
    spec.longitudeWestDeg = scheduler_test::kLongitudeWest;
    std::string error;
    ASSERT_TRUE(station_maker::MakeStation(spec, &error)) << error;
    // The station's own grab2255 (it reads its settings beside itself, in the station's bin/).
    fs::remove(station.Path("grab2255"));
    fs::create_symlink("../bin/grab2255", station.Path("grab2255"));
    station.PowerScripts();
    station.Ini("CaptureProgram=grab2255.exe\r\ncameralist=000101 000102 000103 000104\r\narchive_flag=1\r\n"
                "#detect_processes=2\r\nSunAngle=-12\r\nPowerCamera=true\r\nConfirmation=false\r\n"
                "IdMessage1.Recipients.Address4=first@example.org\r\n");
    station.Env("ORVI_GRABBER", "simulated");
    station.Env("ORVI_SKY_TRUTH_LOG", station.Temp().string() + "/SkyTruth.txt");
    station.Env("ORVI_SKY_METEOR_INTERVAL_S", "0.7");
    station.Env("ORVI_SKY_FIRST_METEOR_S", "0.2");
}

}  // namespace

TEST(NightWithGrab2255, ALowDiskShortensTheCaptureAndTheNightGoesOn) {
    DuskwatchStation station("grab2255_low_disk");
    MakeCaptureStation(station);
    // Room for six FF files beyond the 200 MB the capture keeps free: the capture is planned
    // that short, ends in order, and the night goes on with its session.
    long long freeBytes = 200000000LL + 6LL * (640 * 480 * 4 + 20);
    DuskwatchRun run = station.Run(scheduler_test::AfterSunset(600), 1.0, freeBytes, 120.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "The capture was shortened for disk space")) << run.log;
    EXPECT_TRUE(Has(run.log, "Capturing terminated : Error 0 - Normal completion")) << run.log;
    EXPECT_FALSE(Has(station.Mails(), "Capture Failed")) << station.Mails();
    EXPECT_TRUE(Has(run.log, "CapturedSession : " + station.Path("CapturedFiles/"))) << run.log;
    // The session went into its submission and was zipped.
    EXPECT_TRUE(fs::is_empty(station.Path("CapturedFiles"))) << run.log;
    EXPECT_TRUE(Has(run.log, "CapturedFiles moved to Submission OK :" + station.Path("CapturedFiles/"))) << run.log;
    EXPECT_FALSE(fs::is_empty(station.Path("Submitted"))) << run.log;
    // Cameras on at once (after dusk), off once the capture ended.
    EXPECT_EQ(scheduler_test::ReadBytes(station.Path("power.txt")), "on\noff\n");
    EXPECT_LT(run.log.find("camera_on.bat exitcode"), run.log.find("ParamString : 1 000101 000102 000103 000104 2 -12 "));
    EXPECT_LT(run.log.find("Capturing terminated"), run.log.find("camera_off.bat exitcode"));
}

TEST(NightWithGrab2255, KilledMidNightTheFailureIsMailedTheFinishedFFFilesStayAndTheNightIsSubmitted) {
    DuskwatchStation station("grab2255_killed");
    MakeCaptureStation(station);
    std::string capturedFiles = station.Path("CapturedFiles");
    std::vector<fs::path> before;
    DuskwatchRun run = station.RunWhile(scheduler_test::AfterSunset(600), 1.0, std::nullopt, 120.0, [&](os::Process& duskwatch) {
        // Once each camera has written FF files, the capture program is killed.
        test_support::WaitUntil([&] { return FFFiles(capturedFiles).size() >= 8; });
        before = FFFiles(capturedFiles);
        pid_t grab = ChildNamed(duskwatch.Id(), "grab2255");
        ASSERT_NE(grab, 0);
        kill(grab, SIGKILL);
    });
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Capturing terminated : Error 137")) << run.log;
    EXPECT_TRUE(Has(station.Mails(), "Orvi 101 Capturing terminated : Error 137")) << run.log;
    // Every FF file written before the kill is in the night's submission and reads as a good FF
    // file.
    ASSERT_GE(before.size(), 8u);
    std::vector<fs::path> submitted = FFFiles(station.Path("SubmissionFiles"));
    for (const fs::path& file : before) {
        auto kept = std::find_if(submitted.begin(), submitted.end(),
                                 [&](const fs::path& s) { return s.filename() == file.filename(); });
        if (kept == submitted.end()) {
            ADD_FAILURE() << file << " is gone";
            continue;
        }
        EXPECT_EQ(MTPcompression_UChar_FileValidity(kept->c_str()), 0) << *kept;
    }
    EXPECT_TRUE(Has(run.log, "------------Procedure Calibrate------------")) << run.log;
    EXPECT_TRUE(fs::is_empty(capturedFiles)) << run.log;
    EXPECT_EQ(scheduler_test::ReadBytes(station.Path("power.txt")), "on\noff\n");
}
