#pragma once
// grab812 and grab812dec run as child processes in a station folder made by code, on the
// simulated board: eight channels of 352 x 240 (NTSC mode 1) so that a short night stays cheap.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/station/station_maker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace grab812_test {

namespace fs = std::filesystem;

constexpr int kFirst = 301;

struct Station812 {
    test_support::TempFolder temp;
    fs::path root;
    bool made = false;
    std::string problem;

    // cameras: 8 or 16 site lines from kFirst; the full-resolution cameras are calibrated.
    explicit Station812(int cameras = 16, int framesPerFF = 16, int mode = 1, double version = 1.61) {
        root = temp.Path();
        station::GrabberStationSpec spec;
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        for (int i = 0; i < cameras; ++i) spec.cameras.push_back(kFirst + i);
        spec.calibrated = 8;
        spec.rows = 240;
        spec.cols = 352;
        spec.programs = {"grab812", "grab812dec", "spotter"};
        made = station::MakeGrabberStation(spec, &problem);
        WriteConfig(framesPerFF, mode, version, 0);
    }
    void WriteConfig(int framesPerFF, int mode, double version, int board, int system = 0) const {
        std::ofstream out(root / "bin" / "Sensoray812_config.txt", std::ios::binary);
        out << "Version = " << version << "\r\nSensoray board # (0 based) = " << board
            << "\r\nVideo system (1 for PAL) = " << system << "\r\nResolution mode = " << mode
            << "\r\nFrames per FF = " << framesPerFF
            << "\r\nContrast = 128\r\nSaturation = 100\r\nBrightness = 120\r\nHue = 0\r\n";
    }
    std::string Program(bool decimated) const { return (root / "bin" / (decimated ? "grab812dec" : "grab812")).string(); }
    std::string Base() const { return root.string() + "/"; }

    // Runs the program; stdin gets `input` (held open so that CTRL-P can be sent later).
    test_support::ChildResult Run(bool decimated, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& env = {}, const std::string& input = "",
                                  double limitSeconds = 120.0) const {
        test_support::ChildOptions options;
        options.input = input;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
                       {"ORVI_INPUT_SCRIPT", std::nullopt},
                       {"ORVI_SKY_METEOR_INTERVAL_S", "0"}};
        for (const auto& [key, value] : env) options.env[key] = value;
        options.limitSeconds = limitSeconds;
        std::vector<std::string> argv{Program(decimated)};
        argv.insert(argv.end(), args.begin(), args.end());
        return test_support::RunChild(argv, options);
    }
    // The full command line with a duration in hours.
    std::vector<std::string> Args(double hours, int processes = 1, int archiveFlag = 1) const {
        return {"Sensoray812_config.txt", std::to_string(archiveFlag), std::to_string(kFirst), std::to_string(processes),
                std::to_string(hours), Base()};
    }
    // The single session folder under CapturedFiles (or ArchivedFiles), or an empty path.
    fs::path Session(const char* kind = "CapturedFiles") const {
        fs::path folder = root / "ORVI" / kind;
        if (!fs::is_directory(folder)) return {};
        for (const auto& e : fs::directory_iterator(folder)) return e.path();
        return {};
    }
    std::vector<std::string> Files(const fs::path& folder, const std::string& prefix) const {
        std::vector<std::string> names;
        if (folder.empty() || !fs::is_directory(folder)) return names;
        for (const auto& e : fs::directory_iterator(folder)) {
            std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace grab812_test
