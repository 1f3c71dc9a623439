// grabusb as a real process on simulated video devices: the start-up table and a short night.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "capture/grabusb/tests/grabusb_process.h"
#include "common/ff/ff_file.h"
#include "platform/kit/image.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace grabusb_test {
namespace {

// Each row ends before the capture starts, with its code and message.
TEST(GrabusbRun, StartUpRefusals) {
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::string dongles;  // empty: the station's; "-": no DonglesConfig.txt
        int code;
        const char* message;
    } cases[] = {
        {"no video device", {{"ORVI_VIDEO_SIM_DEVICES", "0"}}, "", 23,
         " ====> ERROR: No video digitizer device found on this computer"},
        {"no DonglesConfig.txt", {{"ORVI_VIDEO_SIM_DEVICES", "2"}}, "-", 26, " ====> ERROR: no DonglesConfig.txt in "},
        {"a device that cannot be set up", {{"ORVI_VIDEO_SIM_DEVICES", "2"}, {"ORVI_VIDEO_SIM_FAIL", "SetupDevice:1"}}, "",
         25, " ====> ERROR: Unable to set up video device 1 "},
        {"a device of another size than the settings", {{"ORVI_VIDEO_SIM_DEVICES", "1"}, {"ORVI_VIDEO_SIM_SIZE", "0:320x240"}},
         "", 25, " ===> ERROR: Did not setup up device 0 to desired cols = 640  Actual cols = 320"},
        {"no device delivers", {{"ORVI_VIDEO_SIM_DEVICES", "2"}, {"ORVI_VIDEO_SIM_SILENT", "0,1"}}, "", 26,
         " ====> ERROR: Could not set nrows or ncols, exiting program"},
        {"camera files at another rate", {{"ORVI_VIDEO_SIM_DEVICES", "1"}}, DonglesText(25, 32, {{0, 101, 50, 50}}), 30,
         " ====> ERROR: Frame rate mismatch in camera file and DonglesConfig for 101   25  30.000000"},
        {"more than eight devices: the first eight are used",
         {{"ORVI_VIDEO_SIM_DEVICES", "10"}}, DonglesText(30, 32, {}), 26,
         " ====> Only the first 8 of the 10 video devices are used"},
        {"every camera negative", {{"ORVI_VIDEO_SIM_DEVICES", "2"}}, DonglesText(30, 32, {{0, -1, 50, 50}, {1, -1, 50, 50}}),
         26, " ====> ERROR: Could not set nrows or ncols, exiting program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestStation station("grabusb_refusal");
        ASSERT_TRUE(station.made) << station.problem;
        if (c.dongles == "-") fs::remove(station.root / "bin" / "DonglesConfig.txt");
        else if (!c.dongles.empty()) station.Dongles(c.dongles);
        ChildRun run = station.Run({"1", "1", "1", station.Base()}, c.env, "", 60.0);
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("CAPTURE STARTED"), std::string::npos);
    }
}

TEST(GrabusbRun, PromptsForMissingArgumentsAndEchoesThem) {
    TestStation station("grabusb_prompts");
    ASSERT_TRUE(station.made) << station.problem;
    // Only the archive flag is given: the rest is asked in order; no device ends the run at once.
    ChildRun run = station.Run({"2"}, {{"ORVI_VIDEO_SIM_DEVICES", "0"}}, "3\n-12.5\n" + station.Base() + "\n", 30.0);
    EXPECT_EQ(run.exitCode, 23) << run.output;
    const std::string& o = run.output;
    EXPECT_EQ(o.find(" Enter the archive flag"), std::string::npos);
    size_t p = o.find(" Enter the number of detection processes: ");
    size_t d = o.find(" Enter the duration in +hours, or sun elevation in -degrees: ");
    size_t b = o.find(" Enter the ORVI directory location (without \\ORVI): ");
    ASSERT_NE(p, std::string::npos) << o;
    EXPECT_LT(p, d);
    EXPECT_LT(d, b);
    EXPECT_NE(o.find("archive_flag   2 \nnprocess       3 \nduration_hours -12.500000 \norvidirectory  " + station.Base() + " \n"),
              std::string::npos)
        << o;
}

// Four dongles set up plainly (each keeps its own size): two capture; one never delivers and one is
// of another size, and both stay out of the capture. The night ends on CTRL-P twice (typed into
// the windows), in order.
TEST(GrabusbRun, CapturesTheDevicesWithSignalAndEndsOnCtrlPTwice) {
    TestStation station("grabusb_night");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(DonglesText(30, 32, {{0, 101, 50, 50}, {1, 102, 50, 50}, {2, 103, 50, 50}, {3, 104, 50, 50}}, false));
    const fs::path windows = station.root / "windows";
    fs::create_directories(windows);
    const fs::path script = station.root / "keys.txt";
    // CTRL-P, then a digit: the capture goes on; later CTRL-P twice ends it.
    std::ofstream(script) << "wait 9000\nkey ^P\nkey 5\nwait 3000\nkey ^P\nkey ^P\nwait 600000\n";
    ChildRun run = station.Run({"1", "2", "1", station.Base()},
                               {{"ORVI_VIDEO_SIM_DEVICES", "4"},
                                {"ORVI_VIDEO_SIM_SILENT", "2"},
                                {"ORVI_VIDEO_SIM_SIZE", "3:320x240"},
                                {"ORVI_IDLE_PRIORITY", "1"},  // detectors as a station runs them
                                {"ORVI_SKY_TRUTH_LOG", station.Base() + "SkyTruth.txt"},
                                {"ORVI_SKY_METEOR_INTERVAL_S", "0.7"},
                                {"ORVI_SKY_FIRST_METEOR_S", "0.2"},
                                {"ORVI_INPUT_SCRIPT", script.string()},
                                {"ORVI_KIT_SAVE_DIR", windows.string()},
                                {"ORVI_SPOTTER_CALLLOG", station.Base() + "detector_calls.txt"}},
                               "", 600.0);
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;
    EXPECT_NE(o.find(" There are 4 video devices on this computer"), std::string::npos);
    EXPECT_NE(o.find(" ====> Video signal on for video device 0  (cam# 101)"), std::string::npos);
    EXPECT_NE(o.find(" ====> ERROR: NO VIDEO SIGNAL for video device 2  (cam# 103)"), std::string::npos);
    EXPECT_NE(o.find(" ====> ERROR: Video size 240 x 320 for device 3 does not match previous device"), std::string::npos);
    EXPECT_NE(o.find(" Continuing with video capture,  enter CTRL-P to halt"), std::string::npos);
    EXPECT_NE(o.find("\n CAPTURE HALTED at "), std::string::npos);
    EXPECT_NE(o.find(" Shutting down video devices"), std::string::npos);

    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    fs::path archived = OnlySession(station.root / "ORVI" / "ArchivedFiles");
    ASSERT_FALSE(captured.empty());
    ASSERT_FALSE(archived.empty());
    EXPECT_TRUE(Files(captured, "FF_000103_").empty());
    EXPECT_TRUE(Files(captured, "FF_000104_").empty());
    for (int camera : {101, 102}) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "FF_%06d_", camera);
        auto files = Files(captured, prefix);
        ASSERT_GE(files.size(), 2u) << camera;
        for (const fs::path& f : files) {
            FFcompressionState ff;
            MTPcompression_UChar_MemReset(&ff);
            ASSERT_EQ(MTPcompression_UChar_FileRead(f.c_str(), &ff), 0) << f;
            EXPECT_EQ(ff.camera, camera) << f;
            EXPECT_EQ(ff.rows, 480);
            EXPECT_EQ(ff.cols, 640);
            EXPECT_EQ(ff.framesPerBlock, 32);
            EXPECT_EQ(ff.firstFrame % 32, 0) << f;
            MTPcompression_UChar_MemCleanup(&ff);
        }
    }
    std::string log = ReadAll(captured / "CaptureStats.log");
    EXPECT_NE(log.find(" ====> ERROR: NO VIDEO SIGNAL for video device 2  (cam# 103)"), std::string::npos);
    EXPECT_TRUE(fs::exists(captured / "CameraTimeOffsets.txt"));
    EXPECT_TRUE(fs::exists(archived / "CameraTimeOffsets.txt"));
    EXPECT_EQ(Files(archived, "FTPdetectinfo_000101000102_").size(), 1u);
    EXPECT_TRUE(fs::exists(archived / "CaptureStats.log"));
    // Two detection processes, each at idle priority on an FF file and its slot's subset file.
    const std::string calls = ReadAll(station.root / "detector_calls.txt");
    EXPECT_NE(calls.find(" nice=19 sched=idle args=2 "), std::string::npos) << calls;
    EXPECT_EQ(calls.find(" sched=other"), std::string::npos) << calls;

    // The windows: the mosaic (cols/2 x rows) shows device 0's tile; the legend.
    kit::Image mosaic = kit::ReadJpeg(windows / "Video_Camera_Mosaic.jpg");
    EXPECT_EQ(mosaic.Width(), 320);
    EXPECT_EQ(mosaic.Height(), 480);
    EXPECT_TRUE(fs::exists(windows / "User_Commands.jpg"));
    kit::Image selected = kit::ReadJpeg(windows / "Video_Camera_Selected.jpg");
    EXPECT_EQ(selected.Width(), 640);
    EXPECT_EQ(selected.Height(), 480);
}

// With no detection process the night still ends (nothing waits for detectors that never run).
TEST(GrabusbRun, NoDetectionProcessesEndsTheNight) {
    TestStation station("grabusb_p0");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(DonglesText(30, 32, {{0, 101, 50, 50}}));
    ChildRun run = station.Run({"0", "0", "0.0012", station.Base()}, {{"ORVI_VIDEO_SIM_DEVICES", "1"}}, "", 90.0);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    ASSERT_FALSE(captured.empty());
    EXPECT_GE(Files(captured, "FF_000101_").size(), 1u);
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
}

// A frame that the device's compression thread is still too busy to take is dropped with the
// program's own words for its devices, which name no frame grabber.
TEST(GrabusbRun, AFrameItsBusyThreadCannotTakeIsSkippedInTheProgramsWords) {
    TestStation station("grabusb_skip");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(DonglesText(30, 32, {{0, 101, 50, 50}}));
    // Each compression step first pauses up to 300 ms: the thread is busy when frames come.
    ChildRun run = station.Run({"-1", "0", "0.0006", station.Base()},
                               {{"ORVI_VIDEO_SIM_DEVICES", "1"}, {"ORVI_CAPTURE_TEST_DELAY_MS", "300"}}, "", 90.0);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" ====> Compression thread not done channel 0, skipping frame\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Sensoray"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace grabusb_test
