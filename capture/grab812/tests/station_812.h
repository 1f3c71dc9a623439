#pragma once
// grab812 and grab812dec run as child processes in a station folder made by code, on the
// simulated board: eight channels of 352 x 240 (NTSC mode 1) so that a short night stays cheap.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/capture/tests/program_station.h"

namespace grab812_test {

namespace fs = std::filesystem;

using capture_test::Names;

constexpr int kFirst = 301;

struct Station812 : capture_test::ProgramStation {
    // cameras: 8 or 16 site lines from kFirst; the full-resolution cameras are calibrated.
    // cameraFileRate: the camera parameter files' frame rate (0: the video's 30).
    explicit Station812(int cameras = 16, int framesPerFF = 16, int mode = 1, double version = 1.61,
                        double cameraFileRate = 0.0) {
        station_maker::GrabberStationSpec spec;
        spec.cameraFileRate = cameraFileRate;
        for (int i = 0; i < cameras; ++i) spec.cameras.push_back(kFirst + i);
        spec.calibrated = 8;
        spec.rows = 240;
        spec.cols = 352;
        spec.programs = {"grab812", "grab812dec", "spotter"};
        Make(spec);
        WriteConfig(framesPerFF, mode, version, 0);
    }
    void WriteConfig(int framesPerFF, int mode, double version, int board, int system = 0,
                     const std::string& name = "Sensoray812_config.txt") const {
        std::ofstream out(Bin() / name, std::ios::binary);
        out << "Version = " << version << "\r\nSensoray board # (0 based) = " << board
            << "\r\nVideo system (1 for PAL) = " << system << "\r\nResolution mode = " << mode
            << "\r\nFrames per FF = " << framesPerFF
            << "\r\nContrast = 128\r\nSaturation = 100\r\nBrightness = 120\r\nHue = 0\r\n";
    }

    // Runs grab812 or grab812dec (ProgramStation::Run), without meteors unless the settings ask
    // for them.
    test_support::ChildResult Run(bool decimated, const std::vector<std::string>& args,
                                  std::map<std::string, std::string> env = {}, const std::string& input = "",
                                  double limitSeconds = 600.0) const {
        env.emplace("ORVI_SKY_METEOR_INTERVAL_S", "0");
        return ProgramStation::Run(decimated ? "grab812dec" : "grab812", args, env, input, limitSeconds);
    }
    // The full command line with a duration in hours.
    std::vector<std::string> Args(double hours, int processes = 1, int archiveFlag = 1) const {
        return {"Sensoray812_config.txt", std::to_string(archiveFlag), std::to_string(kFirst), std::to_string(processes),
                std::to_string(hours), Base()};
    }
};

}  // namespace grab812_test
