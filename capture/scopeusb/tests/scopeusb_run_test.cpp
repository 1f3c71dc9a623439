// scopeusb as a real process on simulated video devices, driven by scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "capture/scopeusb/tests/viewer_process.h"
#include "platform/kit/image.h"

namespace viewer_test {
namespace {

// The viewer's DonglesConfig.txt: the video devices of its lines in that order (by default the
// three lines name devices 1, 0 and 7).
station_maker::DonglesSpec Dongles(std::vector<station_maker::DongleDevice> devices = {{.device = 1, .camera = 101},
                                                                           {.device = 0, .camera = 102},
                                                                           {.device = 7, .camera = 103}}) {
    return {.connectionType = -1, .verticalFlip = 1, .devices = std::move(devices)};
}

// CTRL-R twice in quick succession (the second read while the viewer waits for the next frame)
// gives two snapshots; CTRL-P then CTRL-R cancels the stop and takes a third; CTRL-P twice stops;
// ENTER ends. The snapshots hold the grey frame shown (a uniform level here).
TEST(ScopeusbRun, ScriptedKeysGiveSnapshotsOfTheFrameShown) {
    ViewerStation station("scopeusb_keys", "scopeusb");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(Dongles());
    const fs::path windows = station.root / "windows";
    fs::create_directories(windows);
    ChildRun run = station.Run("answer 1\nwait 1500\nkey ^R\nkey ^R\nwait 1000\nkey ^P\nkey ^R\nwait 1000\nkey ^P\n"
                               "key ^P\nkey ENTER\nwait 600000\n",
                               {{"ORVI_VIDEO_SIM_DEVICES", "2"}, {"ORVI_VIDEO_SIM_LEVEL", "77"},
                                {"ORVI_KIT_SAVE_DIR", windows.string()}});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;
    EXPECT_NE(o.find("Device number 0 found in DonglesConfig.txt list of devices"), std::string::npos) << o;
    EXPECT_NE(o.find(" Continuing with video capture,  enter CTRL-P to halt"), std::string::npos);
    EXPECT_NE(o.find(" Done with Processing - enter CR "), std::string::npos);
    auto snaps = SnapshotFiles(station.CapturedFiles());
    ASSERT_EQ(snaps.size(), 3u) << o;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(snaps[static_cast<size_t>(i)].filename().string(), "Snapshot_000" + std::to_string(i + 1) + ".bmp");
        EXPECT_EQ(fs::file_size(snaps[static_cast<size_t>(i)]), 1078u + 480u * 640u);
        auto pixels = BmpPixels(snaps[static_cast<size_t>(i)], 480, 640);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 77; }));
    }
    // A uniform picture measures 0: both bands light column 0 only.
    kit::Image bar = kit::ReadJpeg(windows / "Focus_Bar.jpg");
    EXPECT_EQ(bar.Height(), 70);
    EXPECT_GT(bar.Pixel(0, 10).green, 100);
    EXPECT_LT(bar.Pixel(40, 10).green, 30);
    EXPECT_LT(bar.Pixel(40, 60).green, 30);
    kit::Image frame = kit::ReadJpeg(windows / "Single_Frame_of_Video_Feed.jpg");
    EXPECT_EQ(frame.Width(), 640);
    EXPECT_NEAR(frame.Pixel(600, 400).green, 77, 4);
}

// Frames slower than the keys (the clock at a tenth: a frame every third of a second): the
// second of two quick CTRL-R presses is read while the viewer waits for the next frame. Each
// press gives its snapshot, one per pass.
TEST(ScopeusbRun, TwoQuickSnapshotKeysWhileWaitingForAFrameGiveTwoSnapshots) {
    ViewerStation station("scopeusb_quick", "scopeusb");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(Dongles({{.device = 0, .camera = 101}}));
    ChildRun run = station.Run("wait 100\nkey ^R\nkey ^R\nwait 400\nkey ^P\nkey ^P\nkey ENTER\nwait 600000\n",
                               {{"ORVI_VIDEO_SIM_DEVICES", "1"},
                                {"ORVI_VIDEO_SIM_LEVEL", "90"},
                                {"ORVI_CLOCK_SPEED", "0.1"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto snaps = SnapshotFiles(station.CapturedFiles());
    ASSERT_EQ(snaps.size(), 2u) << run.output;
    EXPECT_EQ(snaps[0].filename().string(), "Snapshot_0001.bmp");
    EXPECT_EQ(snaps[1].filename().string(), "Snapshot_0002.bmp");
}

TEST(ScopeusbRun, StartUpRefusals) {
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        const char* answer;
        const char* message;
    } cases[] = {
        {"no video device", {{"ORVI_VIDEO_SIM_DEVICES", "0"}}, "", " ====> ERROR: No video digitizer device found on this computer"},
        {"a line naming a device the computer lacks", {{"ORVI_VIDEO_SIM_DEVICES", "3"}}, "answer 2\n",
         " ====> ERROR: Device line 2 of DonglesConfig.txt names video device 7"},
        {"a device that cannot be set up", {{"ORVI_VIDEO_SIM_DEVICES", "1"}, {"ORVI_VIDEO_SIM_FAIL", "SetupDevice"}}, "",
         " ====> ERROR: Unable to set up video device "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerStation station("scopeusb_refusal", "scopeusb");
        ASSERT_TRUE(station.made) << station.problem;
        // One device: line 0 of the usual config names device 1, which is not there; use one whose
        // line 0 is device 0.
        const bool oneDevice = c.env.at("ORVI_VIDEO_SIM_DEVICES") == "1";
        station.Dongles(oneDevice ? Dongles({{.device = 0, .camera = 101}}) : Dongles());
        ChildRun run = station.Run(std::string(c.answer) + "wait 600000\n", c.env, "", 60.0);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// A device that stops delivering frames: the viewer keeps reading keys, says so every 10 s, and
// CTRL-P twice ends it.
TEST(ScopeusbRun, WaitingForFramesStillTakesTheStopKeys) {
    ViewerStation station("scopeusb_stall", "scopeusb");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(Dongles({{.device = 0, .camera = 101}}));
    ChildRun run = station.Run("wait 30000\nkey ^P\nkey ^P\nkey ENTER\nwait 600000\n",
                               {{"ORVI_VIDEO_SIM_DEVICES", "1"}, {"ORVI_VIDEO_SIM_STALL_AFTER", "60"},
                                {"ORVI_CLOCK_SPEED", "4"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" ====> No frame from video device 0 for 10 seconds: still waiting"), std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace viewer_test
