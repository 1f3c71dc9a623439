// grab817 on the simulated 817: the start-up's early ends, the keypad, the backups, and a short
// night with the stand-in detector.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "capture/grab817/ff_backup.h"
#include "capture/grab817/run_817.h"
#include "capture/grab817/tests/station_817.h"
#include "lib/capture/tests/program_station.h"
#include "tests/support/station/station_maker.h"

namespace fs = std::filesystem;

using grab817_test::kFirst;
using grab817_test::Station817;

// Tests grab817 on the simulated 817 grabber: the keypad grid, the one-FF-per-camera backup, the
// early ends of start-up, the argument prompts, and whole nights run as child processes in a
// station folder that Station817 builds. Each child run gets environment settings that steer the
// simulator, such as a failing call, the frame rate, a stall or the buffer size. A run is judged
// by its exit code, its console output and the files it leaves in the session folders. Each test
// makes its own station or temporary folder, so no test depends on another.
TEST(Grab817KeypadTest, SelectionMovesOnTheGridLikeAKeypad) {
    struct Row {
        int from, key, to;
    } rows[] = {{3, '6', 0}, {3, '3', 4}, {3, '8', 15}, {3, '5', 0}, {9, '5', 0}, {0, '7', 15}, {0, '1', 7},
                {5, '2', 9}, {5, '4', 4}, {5, '9', 2}, {12, '2', 0}, {5, 'x', 5}, {6, '0', 6}};
    // Each row treats tile t as row t / 4 and column t % 4. Tile 3 is row 0, column 3, so '6'
    // (right) wraps to column 0, which is tile 0; '8' (up) wraps to row 3, tile 15; '3'
    // (down-right) gives row 1, column 0, tile 4. Keys outside '1'..'9', such as 'x' and '0',
    // leave the selection as it was.
    for (const Row& r : rows) EXPECT_EQ(grab817::KeypadSelection(r.from, r.key), r.to) << r.from << " " << char(r.key);
}

TEST(Grab817BackupTest, OneFilePerCameraFromTheSecondHalfNeverTheNewest) {
    test_support::TempFolder folder;
    const std::string captured = folder.Folder(), backup = folder.Folder() + "backup/";
    fs::create_directories(backup);
    // The camera goes in as six digits straight after "FF_", the place the session test later
    // reads back with substr(3, 6).
    auto name = [](int camera, int frame) {
        char text[64];
        std::snprintf(text, sizeof text, "FF_%06d_20261214_201500_000_%07d.bin", camera, frame);
        return std::string(text);
    };
    // The rows expect the newest name to be dropped and the pick to start halfway through the
    // rest. With six names, five are left; picking starts at index 5 / 2 = 2 and gives 501_256,
    // 503_0 and 502_256, one per camera. With two names, only 501_0 is left.
    struct Row {
        std::vector<std::string> names;
        std::vector<std::string> copied;
    } rows[] = {
        {{}, {}},
        {{name(501, 0)}, {}},                         // fewer than two: nothing
        {{name(501, 0), name(502, 0)}, {name(501, 0)}},  // the newest is never taken
        {{name(501, 0), name(502, 0), name(501, 256), name(503, 0), name(502, 256), name(501, 512)},
         {name(501, 256), name(503, 0), name(502, 256)}},
        {{name(501, 0), "FF_../../escape.bin", name(502, 0), name(503, 0)}, {"FF_000502_20261214_201500_000_0000000.bin"}},
    };
    // A name holding a slash is never written as a file, yet it is still handed to the backup. In
    // the last row the pick starts at the escaping name, and the row expects only 502's file to be
    // copied.
    for (const Row& r : rows) {
        for (const std::string& n : r.names)
            if (n.find('/') == std::string::npos) test_support::WriteAll(captured + n, "ff");
        // Collects the backup's messages so that a failed expectation shows them.
        std::string said;
        const grab817::BackupResult result =
            grab817::BackupOneFFPerCamera(r.names, captured, backup, 16, [&](const std::string& t) { said += t; });
        EXPECT_EQ(result.copied, r.copied) << said;
        EXPECT_EQ(result.failed, 0) << said;
        for (const std::string& n : r.copied) EXPECT_TRUE(fs::exists(backup + n));
    }
}

// Each row makes one simulator call fail on one channel with a chosen code, or hides the grabber,
// or writes an interleave flag of 1. The row then expects that exit code and that message.
TEST(Grab817StartupTest, TableOfEarlyEnds) {
    struct Row {
        const char* what;
        std::map<std::string, std::string> env;
        int exitCode;
        const char* message;
        int interleave = 2;  // ReprocessParameters.txt's interleave flag
    } rows[] = {
        {"open fails", {{"ORVI_S817_SIM_FAIL", "S817_OpenChannel:3"}, {"ORVI_S817_SIM_FAIL_CODE", "5"}}, 5,
         " ====> ERROR 5: Could not set up video digitizer device 817 for sensoray channel 3"},
        {"code 300", {{"ORVI_S817_SIM_FAIL", "S817_OpenChannel:1"}, {"ORVI_S817_SIM_FAIL_CODE", "300"}}, 78,
         "cannot be an exit code: exit code 78"},
        {"video mode", {{"ORVI_S817_SIM_FAIL", "S817_SetVideoMode:4"}, {"ORVI_S817_SIM_FAIL_CODE", "9"}}, 9,
         " ====> ERROR 9: Could not set video mode on device 817 for Sensoray channel 4"},
        {"capture mode", {{"ORVI_S817_SIM_FAIL", "S817_SetCaptureMode:16"}, {"ORVI_S817_SIM_FAIL_CODE", "4"}}, 4,
         " ====> ERROR 4: Could not set continuous capture mode on device 817 for Sensoray channel 16"},
        {"no driver", {{"ORVI_GRABBER", ""}}, 43, "No Sensoray 817 driver on this system"},
        {"interleave 1", {}, 1,
         " ERROR ==> The interleave flag in ReprocessParameters.txt must be 2\n"
         "           as this is the mode used by the Sensoray 817 board\n\n",
         1},
    };
    for (const auto& r : rows) {
        Station817 station;
        ASSERT_TRUE(station.made) << station.problem;
        std::string error;
        // Written before each run because each row may give its own interleave flag.
        ASSERT_TRUE(station_maker::WriteReprocessParameters((station.root / "bin").string(), r.interleave, &error)) << error;
        test_support::ChildResult run =
            station.Run({std::to_string(kFirst), "1", "0.001", station.Base()}, r.env, "", 60.0);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.what << "\n" << run.output;
        EXPECT_NE(run.output.find(r.message), std::string::npos) << r.what << "\n" << run.output;
    }
}

// With no typed input, the prompt gets no answer, and the run ends with code 79.
TEST(Grab817StartupTest, TwoArgumentsAskForTheOtherTwoAndSixAskForAll) {
    Station817 station;
    ASSERT_TRUE(station.made) << station.problem;
    test_support::ChildResult two = station.Run({std::to_string(kFirst), "1"}, {}, "", 30.0);
    EXPECT_NE(two.output.find(" Enter the duration in +hours, or sun elevation in -degrees: "), std::string::npos);
    EXPECT_EQ(two.output.find(" Enter the starting camera number: "), std::string::npos);
    EXPECT_EQ(two.exitCode, 79) << two.output;
    // Six words are not taken as arguments, so every value is asked for, starting with the camera
    // number.
    test_support::ChildResult six = station.Run({"1", "2", "3", "4", "5", "6"}, {}, "", 30.0);
    EXPECT_NE(six.output.find(" Enter the starting camera number: "), std::string::npos) << six.output;
    EXPECT_EQ(six.exitCode, 79);
}

// A 0.008-hour night (28.8 s) whose detector calls are logged to a file, so the test can check
// which files were handed to the detector.
TEST(Grab817SessionTest, ShortNightBacksUpOneFilePerCameraAndMergesNothing) {
    Station817 station;
    ASSERT_TRUE(station.made) << station.problem;
    // A grabber that names a channel it does not have now and then, and gives short buffers
    // nowhere: the capture goes on.
    const std::string calls = station.root.string() + "/detector_calls.txt";
    // About 29 s at 30 frames per second: three blocks of 256 frames per camera on an idle machine,
    // and still more than one for some cameras when the compression threads must skip frames.
    // The detectors keep the test run's priority: the night ends by detecting its last files one
    // after another, and on saturated cores tens of idle detectors would take many minutes there.
    // Their idle priority is the detector pool's, which the pool's own tests check.
    test_support::ChildResult run = station.Run({std::to_string(kFirst), "1", "0.008", station.Base()},
                                                {{"ORVI_S817_SIM_FPS", "30"},
                                                 {"ORVI_S817_SIM_BAD_CHANNEL", "17"},
                                                 {"ORVI_SPOTTER_CALLLOG", calls}},
                                                "", 600.0);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The simulator's channel 17 is reported as outside 1..16, and the run still ends with 0.
    EXPECT_NE(run.output.find("named channel 17, outside 1..16"), std::string::npos);
    fs::path captured = station.Session("CapturedFiles"), backup = station.Session("FFbackupFiles");
    ASSERT_FALSE(backup.empty());
    // Both session folders carry the same session name under their own roots.
    EXPECT_EQ(captured.filename(), backup.filename());
    std::vector<std::string> ff = capture_test::Names(captured, "FF_");
    ASSERT_GE(ff.size(), 2u) << run.output;
    // Every FF file went to the detector once, with the night's subset file.
    const std::string detectorCalls = test_support::ReadAll(calls);
    // Each FF path must appear as a quoted first argument once; a second find starting after the
    // first hit must fail.
    for (const std::string& n : ff) {
        const std::string given = "\"" + (captured / n).string() + "\" \"";
        const size_t at = detectorCalls.find(given);
        EXPECT_NE(at, std::string::npos) << n << "\n" << detectorCalls;
        EXPECT_EQ(detectorCalls.find(given, at + 1), std::string::npos) << n;
    }
    EXPECT_NE(detectorCalls.find("FTPdetectinfo_800001_Subset.txt\""), std::string::npos);
    std::vector<std::string> saved = capture_test::Names(backup, "FF_");
    EXPECT_FALSE(saved.empty()) << run.output;
    std::set<std::string> cameras;
    for (const std::string& n : saved) {
        // Characters 3..8 are the camera digits of "FF_%06d", so a second backup of one camera
        // fails the insert.
        EXPECT_TRUE(cameras.insert(n.substr(3, 6)).second) << "two backups of one camera: " << n;
        // A backup must be a byte-for-byte copy of its captured file.
        EXPECT_EQ(test_support::ReadAll(backup / n), test_support::ReadAll(captured / n));
    }
    // No merge, no archive, no timing logs, no CameraTimeOffsets.txt; the subset file stays.
    EXPECT_TRUE(capture_test::Names(captured, "FTPdetectinfo_0").empty());
    EXPECT_TRUE(fs::exists(captured / "FTPdetectinfo_800001_Subset.txt"));
    EXPECT_FALSE(fs::exists(station.root / "ORVI" / "ArchivedFiles"));
    EXPECT_FALSE(fs::exists(captured / "CameraTimeOffsets.txt"));
    EXPECT_FALSE(fs::exists(captured / "CaptureTimesBlock.log"));
    EXPECT_NE(run.output.find("\n Copy single FF per camera\n"), std::string::npos);
    EXPECT_NE(run.output.find(" Shutting down Sensoray channel = 16"), std::string::npos);
}

// The simulator stops delivering after 200 frames. The night still reaches "Done with Processing",
// but it ends with code 71.
TEST(Grab817SessionTest, AGrabberThatStopsEndsTheNightNormally) {
    Station817 station;
    ASSERT_TRUE(station.made) << station.problem;
    test_support::ChildResult run = station.Run({std::to_string(kFirst), "0", "1.0", station.Base()},
                                                {{"ORVI_S817_SIM_STALL_AFTER", "200"}});
    EXPECT_NE(run.output.find("Video digitizer device 817 timed out waiting for next frame"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    EXPECT_EQ(run.exitCode, 71) << run.output;
}

// 1000 bytes is less than the 640 x 480 = 307200 bytes of one frame, so every buffer is dropped
// and no FF file is written.
TEST(Grab817SessionTest, BuffersSmallerThanAFrameAreRefusedAndTheNightEnds) {
    Station817 station;
    ASSERT_TRUE(station.made) << station.problem;
    test_support::ChildResult run = station.Run({std::to_string(kFirst), "0", "1.0", station.Base()},
                                                {{"ORVI_S817_SIM_BUFFER_BYTES", "1000"}});
    EXPECT_NE(run.output.find("buffer holds 1000 bytes, less than a frame of 307200: frame dropped"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("gave no usable frame in time"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    EXPECT_EQ(run.exitCode, 71);
    // Nothing of the short buffers reached an FF file.
    fs::path captured = station.Session("CapturedFiles");
    EXPECT_TRUE(capture_test::Names(captured, "FF_").empty());
}

// Started ten minutes before dusk: ENTER starts the capture at once (the night then runs to the
// morning crossing, ended here by CTRL-P twice), and the night says grab817's own lines. The disk
// has room for 90 FF files; the camera files say 29.97 frames per second, the CAL files 30.
TEST(Grab817SessionTest, EnterStartsBeforeDuskAndTheNightSaysItsLines) {
    // The camera files say 29.97 frames per second, while the CAL files keep 30.
    Station817 station(29.97);
    ASSERT_TRUE(station.made) << station.problem;
    const double toDusk = capture_test::SecondsToEvening(-12.0, 45.0, 75.0, 1200.0);
    ASSERT_GT(toDusk, 0.0);
    // The size this test takes for one FF file; it is used to set the free disk space below.
    const int64_t perFile = 4LL * 640 * 480 + 20;
    // The night is ended only once a detection has finished and at least 20 FF files exist.
    auto enough = [&](const std::string& output) {
        return output.find("Detection processing done for FF_") != std::string::npos &&
               capture_test::Files(station.Session("CapturedFiles"), "FF_").size() >= 20;
    };
    // The clock is moved to 600 s before dusk so that the run waits for the sun. "\r" answers the
    // early-start prompt, and two CTRL-P characters (0x10) end the night once it has done enough.
    test_support::ChildResult run = station.RunTyping(
        "grab817", {std::to_string(kFirst), "1", "-12", station.Base()},
        {{"ORVI_CLOCK_OFFSET_S", std::to_string(toDusk - 600.0)},
         {"ORVI_FREE_DISK_BYTES", std::to_string(200000000 + 90 * perFile + perFile / 2)},
         {"ORVI_SKY_METEOR_INTERVAL_S", "0"}},
        {{[](const std::string& o) { return o.find("\n Hit the ENTER key to force an early start \n\n") != std::string::npos; },
          "\r"},
         {enough, "\x10\x10"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;
    const fs::path captured = station.Session("CapturedFiles");
    const std::string log = test_support::ReadAll(captured / "CaptureStats.log");
    // The waiting line must come before the prompt, and the prompt must come before the start
    // line.
    EXPECT_LT(o.find("\n WAITING for sun to drop lower before capture start at "),
              o.find("\n Hit the ENTER key to force an early start \n\n"));
    EXPECT_LT(o.find("\n Hit the ENTER key to force an early start \n\n"),
              o.find("\n CAPTURE STARTED and will continue until "));

    capture_test::ExpectLines(o, log, {
        {" Memory allocated for mosaic_ptr in Main \n", true},
        {" WARNING: Disk space is nearly full with space for only 90 FF files\n", true},
        {"\n CAPTURE STARTED and will continue until ", true},
        {"Detection processing done for FF_", true},
        {"\n Exited capture loop\n", true},
        {"\n Capture duration = ", true},
        {"\n Number of FF files generated = ", true},
        {"\n Final display\n", true},
        {"\n Processing remaining FF files\n", true},
        {"FF detection processing done for  FF_", false},
        {"\n Copy single FF per camera\n", true},
    });
    // The log words the end-of-night detection line differently from the console.
    EXPECT_NE(log.find(" FF detection done for  FF_"), std::string::npos);
    // Neither the plain start line nor the short detection line of the shared texts may appear.
    EXPECT_EQ(o.find("\n CAPTURE STARTED \n"), std::string::npos);
    EXPECT_EQ(o.find("Detection done FF_"), std::string::npos);
    std::vector<int> all;
    for (int c = 1; c <= 16; ++c) all.push_back(c);
    // grab817 reports dropped frames for every channel, numbered 1..16, both on the console and in
    // the log.
    EXPECT_EQ(capture_test::DroppedLineChannels(o), all) << o;
    EXPECT_EQ(capture_test::DroppedLineChannels(log), all);
    // The report comes before the threads wind down.
    EXPECT_LT(o.find("\n Final display\n"), o.find("\n Wrapping up compression/writing thread"));
    // Header value 8 must carry the camera files' 29.97 as 29970, not the CAL files' 30.
    for (const std::string& name : capture_test::Names(captured, "FF_"))
        EXPECT_EQ(capture_test::FFHeader(captured / name)[8], 29970) << name;
}
