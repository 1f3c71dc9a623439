// grabusb's own lines over a night on four simulated devices, its FF headers, its timing summaries,
// and detections on every device; and its lines while it waits for dusk.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <set>
#include <sstream>

#include "capture/grabusb/tests/grabusb_process.h"
#include "common/text/text_lines.h"

namespace grabusb_test {
namespace {

using common::text::Format;

// Four devices, cameras 101..104, whose camera files say 29.97 frames per second and whose CAL
// files say 30. The disk has room for 150 FF files. The night ends on CTRL-P twice once every
// camera has four FF files.
TEST(GrabusbRun, ANightOfFourDevicesSaysItsLinesAndEveryDeviceDetects) {
    TestStation station("grabusb_lines", 32, 29.97);
    ASSERT_TRUE(station.made) << station.problem;
    const int64_t perFile = 640LL * 480 * 4 + 20;
    const fs::path truth = station.root / "SkyTruth.txt";
    auto fourFilesEach = [&](const std::string&) {
        const fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
        for (int camera : {101, 102, 103, 104})
            if (Files(captured, Format("FF_%06d_", camera)).size() < 4) return false;
        return true;
    };
    ChildRun run = station.RunTyping("grabusb", {"1", "2", "1", station.Base()},
                                     {{"ORVI_VIDEO_SIM_DEVICES", "4"},
                                      {"ORVI_FREE_DISK_BYTES", std::to_string(200000000 + 150 * perFile + perFile / 2)},
                                      {"ORVI_SKY_TRUTH_LOG", truth.string()},
                                      {"ORVI_SKY_METEOR_INTERVAL_S", "0.7"},
                                      {"ORVI_SKY_FIRST_METEOR_S", "0.2"}},
                                     {{fourFilesEach, "\x10\x10"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;
    const fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    const fs::path archived = OnlySession(station.root / "ORVI" / "ArchivedFiles");
    ASSERT_FALSE(captured.empty());
    ASSERT_FALSE(archived.empty());
    const std::string log = ReadAll(captured / "CaptureStats.log");

    // Its lines, on the console and (where `logged`) in the capture log too.
    ExpectLines(o, log, {
        {" Main cmp[0] 480 x 640   480 x 640\n", false},
        {" Main cmp[3] 480 x 640   480 x 640\n", false},
        {" Memory allocated for mosaic_ptr in Main \n\n", true},
        {" Creating file write event for video channel 0 \n", true},
        {" Compressed file write event for video channel 3 created \n", true},
        {" Began FF writing thread for video channel 2\n", true},
        {" Post Thread Write cmp[1] 480 x 640   480 x 640\n", false},
        {" One second delay for writing thread setup\n", true},
        {" Continuing A\n", true},
        {" Creating frame compression thread event for video channel 0\n", true},
        {" Frame compression thread event for video channel 1 created \n", true},
        {" Began FF compression thread for video channel 3\n", true},
        {" Post Thread Compress cmp[2] 480 x 640   480 x 640\n", false},
        {" One second delay for compression thread setup\n", true},
        {" Continuing B\n", true},
        {" Start time established\n", true},
        {" WARNING: Disk space is nearly full with space for only 150 FF files\n", true},
        {" Disk space checked\n", true},
        {"\n CAPTURE STARTED and will continue until ", true},
        {"Continuous Capture Loop\n-------------------------------\n", true},
        {"\n CAPTURE HALTED at ", true},
        {"\n Capture duration = ", true},
        {"\n Number of FF files generated = ", true},
        {"\n Compression threads killed\n\n", true},
        {"\n Write threads Killed\n\n", true},
        {"FF detection done for  FF_", true},
        {" Writing CameraTimeOffsets.txt file\n", false},
    });
    EXPECT_TRUE(std::regex_search(o, std::regex("\n Capture duration = +[0-9]+\\.[0-9]{3} hours\n\n"))) << o;
    EXPECT_LT(o.find(" Enter CTRL-P twice anytime to stop capture"), o.find("Continuous Capture Loop"));
    EXPECT_LT(o.find("\n Number of FF files generated = "), o.find("\n Wrapping up compression/writing thread"));
    // grab2255's lines are not its own.
    EXPECT_EQ(o.find("\n CAPTURE STARTED \n"), std::string::npos);
    EXPECT_EQ(log.find(" Finishing Detection Processing"), std::string::npos);
    EXPECT_EQ(log.find(" Camera 1 Number of dropped frames"), std::string::npos);
    // The dropped frames of the four devices, numbered from 0, once each.
    EXPECT_EQ(DroppedLineChannels(o), (std::vector<int>{0, 1, 2, 3})) << o;
    EXPECT_EQ(DroppedLineChannels(log), (std::vector<int>{0, 1, 2, 3}));

    // The timing summaries: eight columns, one per device line, camera 0 without a device.
    for (const char* name : {"CaptureTimesBlock.log", "CaptureTimesF2F.log"}) {
        const std::string timing = ReadAll(captured / name);
        EXPECT_NE(timing.find("                          Camera # =   000101    000102    000103    000104    000000"
                              "    000000    000000    000000\r\n"
                              "                                      -------   -------   -------   -------   -------"
                              "   -------   -------   -------\r\n"),
                  std::string::npos)
            << name << "\n" << timing;
    }
    EXPECT_TRUE(std::regex_search(ReadAll(captured / "CaptureTimesBlock.log"),
                                  std::regex("\r\nNumber of FF files with  0 dropped =  [ 0-9]{7}(   [ 0-9]{7}){7}\r\n")));
    EXPECT_TRUE(std::regex_search(ReadAll(captured / "CaptureTimesF2F.log"),
                                  std::regex("\r\nNumber frame-to-frame >= 114 msec  =  [ 0-9]{7}(   [ 0-9]{7}){7}\r\n")));

    // Every FF file: decimation 1 and the camera file's 29.97 frames per second.
    std::vector<fs::path> ff = Files(captured, "FF_");
    ASSERT_FALSE(ff.empty());
    for (const fs::path& f : ff) {
        std::array<int32_t, 9> header = FFHeader(f);
        EXPECT_EQ(header[6], 1) << f;
        EXPECT_EQ(header[8], 29970) << f;
    }

    // The sky drew meteors on every device under its camera, and each device's meteors were found.
    std::set<int> skyCameras;
    for (const std::string& line : test_support::FileLines(truth))
        if (!line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            std::string date, time, unixMs;
            int camera = 0;
            if (fields >> date >> time >> unixMs >> camera) skyCameras.insert(camera);
        }
    EXPECT_EQ(skyCameras, (std::set<int>{101, 102, 103, 104}));
    std::vector<std::string> merged = Names(archived, "FTPdetectinfo_000101000104_");
    ASSERT_EQ(merged.size(), 1u) << o;
    const std::string detections = ReadAll(archived / merged[0]);
    for (int camera : {101, 102, 103, 104})
        EXPECT_GT(CountOf(detections, Format("\nFF_%06d_", camera)), 0) << "no detection of camera " << camera;
}

// Started ten minutes before dusk with a sun elevation: each step of the plan is said, and every
// pause of the wait; a stop signal ends the wait and the night in order.
TEST(GrabusbRun, WaitingForDuskSaysEachStepAndAStopSignalEndsTheWait) {
    TestStation station("grabusb_dusk");
    ASSERT_TRUE(station.made) << station.problem;
    station.Dongles(DonglesText(30, 32, {{0, 101, 50, 50}}));
    const double toDusk = SecondsToEvening(-12.0, 45.0, 75.0, 900.0);
    ASSERT_GT(toDusk, 0.0);
    ChildRun run = station.ProgramStation::Run("grabusb", {"1", "1", "-12", station.Base()},
                                               {{"ORVI_VIDEO_SIM_DEVICES", "1"},
                                                {"ORVI_SKY_METEOR_INTERVAL_S", "0"},
                                                {"ORVI_CLOCK_OFFSET_S", std::to_string(toDusk - 600.0)}},
                                               "", 600.0, SIGTERM, " Pausing 15 seconds and then check sun angle\n");
    EXPECT_EQ(run.exitCode, 76) << run.output;
    const std::string& o = run.output;
    const char* steps[] = {" Twilight calculation to be computed\n", "\n Start Time = ", " Start time established\n",
                           " Disk space checked\n", "\n WAITING for sun to drop lower before capture start at ",
                           " Pausing 15 seconds and then check sun angle\n", "\n Done with Processing \n"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = o.find(step, at);
        ASSERT_NE(found, std::string::npos) << "[" << step << "] missing or out of order\n" << o;
        at = found;
    }
}

}  // namespace
}  // namespace grabusb_test
