#pragma once
// grabusb run as a child process in a station folder made by code, with simulated video devices.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/capture/tests/program_station.h"

namespace grabusb_test {

using namespace capture_test;

struct DeviceLine {
    int device, camera, brightness, contrast;
};

// DonglesConfig.txt with the capture settings and the device lines (the rest unused).
// Rows and cols of -1 ask for a plain set-up (each device keeps its own size).
inline std::string DonglesText(int rate, int framesPerFF, const std::vector<DeviceLine>& lines, bool sized = true) {
    const std::string rows = sized ? "480" : "-1", cols = sized ? "640" : "-1";
    std::string t = "Frame rate = " + std::to_string(rate) + "\r\nRows = " + rows + "\r\nCols = " + cols +
                    "\r\nFrames per FF file = " +
                    std::to_string(framesPerFF) +
                    "\r\nConnection type = -1\r\nVideo format 0 NTSC 1 PAL = 0\r\nRed blue swap = 0\r\nVertical flip = 1\r\n";
    const char* names[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
    for (int k = 0; k < 8; ++k) {
        DeviceLine l = k < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(k)] : DeviceLine{-1, -1, 50, 50};
        t += std::string(names[k]) + " PC assigned device, camera, brightness, contrast = " + std::to_string(l.device) +
             ", " + std::to_string(l.camera) + ", " + std::to_string(l.brightness) + ", " + std::to_string(l.contrast) +
             "\r\n";
    }
    return t;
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
    void Dongles(const std::string& text) const { std::ofstream(Bin() / "DonglesConfig.txt", std::ios::binary) << text; }

    // Runs grabusb (ProgramStation::Run), without meteors unless the settings ask for them.
    ChildRun Run(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                 const std::string& input = "", double limitSeconds = 600.0) const {
        env.emplace("ORVI_SKY_METEOR_INTERVAL_S", "0");
        return ProgramStation::Run("grabusb", args, env, input, limitSeconds);
    }
};

}  // namespace grabusb_test
