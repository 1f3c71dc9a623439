// platefit as a process on a simulated camera, driven by an input script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/child.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "platform/grabbers/sky/sky_stars.h"

namespace fs = std::filesystem;
namespace sky = grabbers::sky;

namespace {

constexpr int64_t kStart = 1797217200000LL;  // 2026-12-14 03:00:00 UT

struct Station {
    fs::path root = fs::temp_directory_path() / ("platefit_" + std::to_string(::getpid()));
    Station(double frameRate) {
        fs::create_directories(root / "Cal");
        sky::SkyConfig c;
        c.seed = 5;
        c.cameras = {42};
        c.meteorIntervalSeconds = 0.0;
        c.noiseSigma = 0.0;
        std::string error;
        EXPECT_FALSE(sky::RenderSkyFFfile(c, 0, kStart, root.string() + "/", &error).empty()) << error;
        EXPECT_TRUE(sky::WriteSkyCatalog((root / "STARS8TH_VBVRI.txt").string(), 5, 0.2, &error)) << error;
        std::ofstream(root / "Cal" / "CameraSites.txt")
            << "Camera Lat Lon Height File Code Station\r\n----\r\n000042 45.0 75.0 0.2 cam42.txt SIM Sim\r\n";
        std::ofstream(root / "Cal" / "cam42.txt")
            << "Camera = Sim\r\nLens = Sim\r\nFrame rate (Hz) = " << frameRate
            << "\r\nFocal length = 6\r\nFocal ratio = 1.2\r\nPitch H = 8\r\nPitch V = 8\r\nB = 0\r\nV = 1\r\nR = 0\r\n"
               "I = 0\r\nVignetting = 0\r\nGamma = 1\r\n";
        fs::current_path(root);
    }
    ~Station() { fs::remove_all(root); }

    test_support::ChildResult Run(const std::string& script) {
        std::ofstream(root / "script.txt") << script;
        test_support::ChildOptions options;
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_INPUT_SCRIPT"] = (root / "script.txt").string();
        return test_support::RunChild({std::string(ORVI_BIN_DIR) + "/platefit", "42", (root / "Cal").string(),
                                          (root / "FF_000042_20261214_030000_000_0000000.bin").string()},
                                         options);
    }
    int CalFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(root / "Cal")) n += e.path().filename().string().rfind("CAL_", 0) == 0;
        return n;
    }
};

}  // namespace

TEST(Platefit, AcceptBeforeAnyFitWritesNothingAndExitsOne) {
    Station station(30.0);
    auto result = station.Run("answer 40\nanswer 100\nanswer 30\nwait 300\nkey P\n");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("READY for user mouse star selection"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("No CAL file written"), std::string::npos);
    EXPECT_EQ(station.CalFiles(), 0);
}

TEST(Platefit, CameraWithoutFrameRateExitsTwo) {
    Station station(0.0);
    auto result = station.Run("answer 40\n");
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("not found in CameraSites.txt"), std::string::npos);
    EXPECT_EQ(station.CalFiles(), 0);
}

TEST(Platefit, CalibrateWithTooFewPairsAndBadFieldAnswersAreAskedAgain) {
    Station station(30.0);
    // A width of 0 and 200 and a declination of 95 are asked again; C with no pairs fits nothing.
    auto result = station.Run("answer 0\nanswer 200\nanswer 40\nanswer 100\nanswer 95\nanswer 30\nwait 300\nkey C\nkey P\n");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("INSUFFICIENT # stars for CAL (need at least 10)"), std::string::npos);
    EXPECT_EQ(station.CalFiles(), 0);
}
