// scope2255 as a real process on the simulated 2255, driven by scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "capture/scope2255/selection.h"
#include "capture/scopeusb/tests/viewer_process.h"

namespace viewer_test {
namespace {

// Each case follows the key table in selection.h. From 3, "1" gives (3 mod 4) + 1 = 4, "2" gives
// (4 mod 4) + 1 = 1 and "3" gives (5 mod 4) + 1 = 2. From 1, "8" gives 3 and "4" gives 4. From 2,
// "9" gives 1, while 'x' and 16 are not in the table and leave 2.
TEST(Scope2255Selection, KeysMoveTheSelectedChannel) {
    const struct {
        int from, key, to;
    } cases[] = {{3, '1', 4}, {3, '2', 1}, {3, '3', 2}, {3, '5', 1}, {4, '6', 1}, {4, '7', 1}, {1, '8', 3},
                 {1, '4', 4}, {2, '9', 1}, {2, 'x', 2}, {2, 16, 2}};
    // key is an int, so a failure prints the key's character code, not the character.
    for (const auto& c : cases) EXPECT_EQ(scope2255::NextSelection(c.from, c.key), c.to) << c.from << " " << c.key;
}

// Each refusal ends the process by itself with its own exit code: 39 for the device count or a
// failed open, 42 for a failed channel set-up.
TEST(Scope2255Run, StartUpRefusals) {
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        int code;
        const char* message;
    } cases[] = {
        {"no device", {{"ORVI_S2255_SIM_DEVICES", "0"}}, 39, " ====> ERROR: No video digitizer device 2255 found"},
        {"the kit's error count", {{"ORVI_S2255_SIM_DEVICES", "-3"}}, 39, "could not be opened (code -3)"},
        {"a device that will not open", {{"ORVI_S2255_SIM_OPEN_FAILS", "1"}}, 39, "could not be opened (code 999)"},
        {"channel 2 cannot be set up", {{"ORVI_S2255_SIM_FAIL", "S2255_SetMode:2"}}, 42,
         " ====> ERROR: Unable to set up video channel 2 error code "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh station for each case, so no file from one case reaches the next.
        ViewerStation station("scope2255_refusal", "scope2255");
        ASSERT_TRUE(station.made) << station.problem;
        // The script only waits and sends no key; a run still going after 60 s is killed by Run,
        // so only the refusal itself can end it in time.
        ChildRun run = station.Run("wait 600000\n", c.env, "", 60.0);
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// No channel delivers a frame: the viewer stops by itself after 10 s.
TEST(Scope2255Run, StopsAfterTenSecondsWithAllChannelsDead) {
    ViewerStation station("scope2255_dead", "scope2255");
    ASSERT_TRUE(station.made) << station.problem;
    auto start = std::chrono::steady_clock::now();
    // STALL_AFTER 0 keeps every channel from delivering a frame, and ORVI_CLOCK_SPEED 4 runs the
    // viewer's clock faster than wall time.
    ChildRun run = station.Run("wait 600000\n", {{"ORVI_S2255_SIM_STALL_AFTER", "0"}, {"ORVI_CLOCK_SPEED", "4"}});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // This is well under Run's 90 s limit, so the stop came from the viewer's own 10 s timeout and
    // not from the script, which only waits.
    EXPECT_LT(seconds, 30.0);
    EXPECT_NE(run.output.find(" ====> videoCheckGrab2255: No frame grab complete signal for 10 seconds\n\n Stopping capture\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" Done with Processing - enter CTRL-C "), std::string::npos);
}

// The selected channel never delivers (its queries fail) while the others do: its snapshot is
// black, what was shown of it, not a buffer the device may be filling.
TEST(Scope2255Run, SnapshotBeforeAnyFrameOfTheSelectedChannelIsBlack) {
    ViewerStation station("scope2255_black", "scope2255");
    ASSERT_TRUE(station.made) << station.problem;
    // No selection key is sent, so channel 1 stays selected, and its failing queries mean it never
    // delivers. CTRL-R after 1 s requests one snapshot, and two CTRL-P stop the viewer.
    ChildRun run = station.Run("wait 1000\nkey ^R\nwait 1000\nkey ^P\nkey ^P\nwait 600000\n",
                               {{"ORVI_S2255_SIM_FAIL", "S2255_QueryBuf:1"}, {"ORVI_CLOCK_SPEED", "4"}});
    ASSERT_FALSE(run.timedOut) << run.output.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 4000);
    auto snaps = SnapshotFiles(station.CapturedFiles());
    ASSERT_EQ(snaps.size(), 1u);
    // BmpPixels returns nothing unless the file is exactly 1078 + 480 x 640 bytes, so this also
    // checks the size.
    auto pixels = BmpPixels(snaps[0], 480, 640);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));
}

// With frames: the snapshot is the selected channel's frame last shown, and CTRL-P twice stops.
TEST(Scope2255Run, SnapshotIsTheFrameShownAndCtrlPTwiceStops) {
    ViewerStation station("scope2255_keys", "scope2255");
    ASSERT_TRUE(station.made) << station.problem;
    const fs::path windows = station.root / "windows";
    fs::create_directories(windows);
    // Key "2" from channel 1 selects ((1 + 1) mod 4) + 1 = 3, the only channel not listed as
    // without signal.
    ChildRun run = station.Run("wait 1500\nkey 2\nwait 500\nkey ^R\nwait 500\nkey ^P\nkey ^P\nwait 600000\n",
                               {{"ORVI_KIT_SAVE_DIR", windows.string()}, {"ORVI_S2255_SIM_NO_SIGNAL", "1,2,4"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto snaps = SnapshotFiles(station.CapturedFiles());
    ASSERT_EQ(snaps.size(), 1u) << run.output;
    // 1078 bytes of header and palette plus one byte per pixel: 1078 + 307200 = 308278.
    EXPECT_EQ(fs::file_size(snaps[0]), 1078u + 480u * 640u);
    // Channel 3 (selected by "2" from 1) has the sky: not black; the channels without signal are.
    auto pixels = BmpPixels(snaps[0], 480, 640);
    ASSERT_FALSE(pixels.empty());
    long bright = std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p > 10; });
    // More than half of the 307200 pixels, that is over 153600, must be brighter than 10.
    EXPECT_GT(bright, 480L * 640L / 2);
    EXPECT_TRUE(fs::exists(windows / "Video_Camera_Highlighted.jpg"));
    EXPECT_TRUE(fs::exists(windows / "Video_Camera_Mosaic.jpg"));
}

}  // namespace
}  // namespace viewer_test
