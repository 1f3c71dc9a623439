#pragma once
// grabusb run as a child process in a station folder made by code, with simulated video devices.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/capture/tests/program_station.h"
#include "tests/support/station/grabber_files.h"
#include "tests/support/station/station_files.h"

namespace grabusb_test {

using namespace capture_test;

// DonglesConfig.txt with the capture settings and the device lines, the eight lines filled with
// unused ones (device and camera -1). Rows and cols of -1 ask for a plain set-up (each device
// keeps its own size).
inline std::string DonglesText(int rate, int framesPerFF, std::vector<station_maker::DongleDevice> lines, bool sized = true) {
    lines.resize(8, {.device = -1, .camera = -1});
    return station_maker::DonglesConfigText({.frameRate = rate,
                                       .rows = sized ? 480 : -1,
                                       .cols = sized ? 640 : -1,
                                       .framesPerFF = framesPerFF,
                                       .connectionType = -1,
                                       .verticalFlip = 1,
                                       .devices = lines});
}

// A station in a fresh temporary folder: cameras 101..104 (the sky's channels 0..3), grabusb in bin/.
struct TestStation : capture_test::ProgramStation {
    // cameraFileRate: the camera parameter files' frame rate (0: the video's).
    explicit TestStation(const std::string& name, int framesPerFF = 32, double cameraFileRate = 0.0)
        : ProgramStation(name) {
        station_maker::StationSpec spec;
        spec.framesPerFF = framesPerFF;
        spec.cameraFileRate = cameraFileRate;
        Make(spec);
        std::error_code ec;
        fs::copy_file(fs::path(ORVI_BIN_DIR) / "grabusb", Bin() / "grabusb", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            made = false;
            problem = "cannot copy grabusb: " + ec.message();
        }
        Dongles(DonglesText(30, framesPerFF, {{0, 101, 50, 50}, {1, 102, 50, 50}, {2, 103, 50, 50}, {3, 104, 50, 50}}));
    }
    void Dongles(const std::string& text) const {
        std::string error;
        EXPECT_TRUE(station_maker::WriteText((Bin() / "DonglesConfig.txt").string(), text, &error)) << error;
    }

    // Runs grabusb (ProgramStation::Run), without meteors unless the settings ask for them.
    ChildRun Run(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                 const std::string& input = "", double limitSeconds = 600.0) const {
        env.emplace("ORVI_SKY_METEOR_INTERVAL_S", "0");
        return ProgramStation::Run("grabusb", args, env, input, limitSeconds);
    }
};

}  // namespace grabusb_test
