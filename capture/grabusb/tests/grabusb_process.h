#pragma once
// grabusb run as a child process in a station folder made by code, with simulated video devices.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/station/station_maker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace grabusb_test {

namespace fs = std::filesystem;

using test_support::ReadAll;
using ChildRun = test_support::ChildResult;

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
struct TestStation {
    test_support::TempFolder temp;
    fs::path root;
    explicit TestStation(const std::string& name, int framesPerFF = 32) : temp(name), root(temp.Path()) {
        station::StationSpec spec;
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        spec.framesPerFF = framesPerFF;
        std::string error;
        made = station::MakeStation(spec, &error);
        problem = error;
        std::error_code ec;
        fs::copy_file(fs::path(ORVI_BIN_DIR) / "grabusb", root / "bin" / "grabusb", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            made = false;
            problem = "cannot copy grabusb: " + ec.message();
        }
        Dongles(DonglesText(30, framesPerFF, {{0, 101, 50, 50}, {1, 102, 50, 50}, {2, 103, 50, 50}, {3, 104, 50, 50}}));
    }
    void Dongles(const std::string& text) const { std::ofstream(root / "bin" / "DonglesConfig.txt", std::ios::binary) << text; }
    std::string Program() const { return (root / "bin" / "grabusb").string(); }
    std::string Base() const { return root.string() + "/"; }

    // Runs grabusb with the arguments and the settings added to the environment.
    ChildRun Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::string& input = "", double limitSeconds = 120.0) const {
        test_support::ChildOptions options;
        options.input = input;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
                       {"ORVI_SKY_METEOR_INTERVAL_S", "0"},
                       {"ORVI_INPUT_SCRIPT", std::nullopt}};
        for (const auto& [key, value] : env) options.env[key] = value;
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        test_support::Child child;
        if (!child.Start(argv, options)) {
            ChildRun failed;
            failed.output = child.OutputSoFar();
            return failed;
        }
        if (auto run = child.Wait(limitSeconds)) return *run;
        return child.Kill();
    }

    bool made = false;
    std::string problem;
};

inline std::vector<fs::path> Files(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    if (!fs::is_directory(folder)) return found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

inline fs::path OnlySession(const fs::path& folder) {
    auto sessions = Files(folder, "20");
    return sessions.size() == 1 ? sessions[0] : fs::path();
}

}  // namespace grabusb_test
