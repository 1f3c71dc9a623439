// The viewer stand-ins on their own: what each shows, and that with nothing to show it says so
// and ends. (OrviGUI's buttons start them on a made station: StationNight.EveryButtonFindsItsProgram.)
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/detections/ftp_detectinfo.h"
#include "tests/standins/viewers/viewer_run.h"
#include "tests/support/child.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/files.h"
#include "tests/support/station/detection_files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One FF file of camera 101 with a bright dot, in the folder; its path.
std::string WriteFF(const std::string& folder) {
    fs::create_directories(folder);
    const test_support::FFShape shape{.rows = 240, .cols = 320, .frames = 16, .camera = 101};
    return test_support::WriteFF(folder, shape, [](int n, std::vector<uint8_t>& frame) {
        std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(30 + n % 3));
        if (n == 5) frame[120 * 320 + 160] = 250;
    });
}

// The viewers run alone: what they show, and that with nothing to show they say so and end.
TEST(ViewerStandins, EachViewerShowsItsPictureOrSaysWhyNot) {
    test_support::TempFolder temp;
    const std::string night = temp.File("ORVI/ArchivedFiles/2026_12_14_01_00_00") + "/";
    const std::string ff = WriteFF(night);
    common::detections::FTPMeteorRecord track;
    track.ffName = fs::path(ff).filename().string();
    track.calName = "CAL_000101_20261214_030000_000.txt";
    track.camera = 101;
    track.meteorNumber = 1;
    track.segments = 4;
    track.frameRate = 25.0;
    for (int k = 0; k < 4; ++k) {
        track.frame[k] = 5 + k;
        track.column[k] = 160 + k;
        track.row[k] = 120;
    }
    std::string error;
    ASSERT_TRUE(station_maker::WriteDetectionFile(night + "FTPdetectinfo_0101_2026_12_14.txt", night,
                                                  temp.File("ORVI/Cal") + "/", {track}, &error))
        << error;
    test_support::WriteAll(temp.File("notff.bin"), "not an FF file");
    test_support::WriteAll(temp.File("key.script"), "key x\n");

    const struct {
        std::string viewer;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        int exitCode;
        std::string output;  // a part of what it prints
        bool window;         // its window picture saved
    } cases[] = {
        {"binglance", {ff}, {}, 0, " binglance: showing " + ff, true},
        {"binglance", {temp.File("notff.bin")}, {}, standin_viewers::kExitNothingToShow, "nothing to show", false},
        {"Kolvar_inspect", {"-c", night.substr(0, night.size() - 1)}, {}, 0, " Kolvar_inspect: showing " + ff, true},
        {"Kolvar_inspect", {"-c", temp.File("none")}, {}, standin_viewers::kExitNothingToShow, "no detection file", false},
        {"scope812", {"Sensoray812_config.txt"}, {{"ORVI_GRABBER", std::nullopt}}, standin_viewers::kExitNoBoard,
         "no Sensoray 812 board to view", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer + " " + c.output);
        const std::string windows = temp.File("windows_" + std::to_string(&c - cases));
        fs::create_directories(windows);
        test_support::ChildOptions options;
        options.workingFolder = temp.Path().string();
        options.env = c.env;
        options.env["ORVI_INPUT_SCRIPT"] = temp.File("key.script");
        options.env["ORVI_KIT_SAVE_DIR"] = windows;
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        std::vector<std::string> argv{test_support::SuiteProgram(c.viewer)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test_support::ChildResult run = test_support::RunChild(argv, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE(Has(run.output, c.output)) << run.output;
        EXPECT_EQ(fs::exists(windows + "/" + c.viewer + ".jpg"), c.window);
    }
    // Nothing is renamed or written where the viewers looked.
    EXPECT_TRUE(fs::exists(temp.File("notff.bin")));
    EXPECT_EQ(test_support::EntryNames(night).size(), 2u);
}

}  // namespace
