#pragma once
// A live viewer run as a child process from the bin/ folder of a station made by code (its
// snapshots then go below the station's ORVI/CapturedFiles/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "common/station/captured_folder_names.h"
#include "tests/support/station/grabber_files.h"
#include "tests/support/station/station_maker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace viewer_test {

namespace fs = std::filesystem;
using ChildRun = test_support::ChildResult;

struct ViewerStation {
    test_support::TempFolder temp;
    fs::path root;
    std::string program;
    bool made = false;
    std::string problem;

    ViewerStation(const std::string& name, const std::string& viewer) : temp(name), root(temp.Path()), program(viewer) {
        station_maker::StationSpec spec;
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        std::string error;
        made = station_maker::MakeStation(spec, &error);
        problem = error;
        std::error_code ec;
        fs::copy_file(fs::path(ORVI_BIN_DIR) / viewer, root / "bin" / viewer, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            made = false;
            problem = "cannot copy " + viewer + ": " + ec.message();
        }
    }
    fs::path CapturedFiles() const { return root / "ORVI" / "CapturedFiles"; }
    // Replaces the station's DonglesConfig.txt beside the viewer.
    void Dongles(const station_maker::DonglesSpec& spec) const {
        std::string error;
        EXPECT_TRUE(station_maker::WriteText((root / "bin" / "DonglesConfig.txt").string(), station_maker::DonglesConfigText(spec),
                                             &error))
            << error;
    }

    // Runs the viewer with the keys of the script (written to a file) and the settings.
    ChildRun Run(const std::string& script, const std::map<std::string, std::string>& env, const std::string& input = "",
                 double limitSeconds = 90.0) const {
        const fs::path scriptFile = root / "keys.txt";
        std::ofstream(scriptFile) << script;
        test_support::ChildOptions options;
        options.input = input;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
                       {"ORVI_SKY_METEOR_INTERVAL_S", "0"},
                       {"ORVI_INPUT_SCRIPT", scriptFile.string()}};
        for (const auto& [key, value] : env) options.env[key] = value;
        test_support::Child child;
        if (!child.Start({(root / "bin" / program).string()}, options)) {
            ChildRun failed;
            failed.output = child.OutputSoFar();
            return failed;
        }
        if (auto run = child.Wait(limitSeconds)) return *run;
        return child.Kill();
    }
};

// The snapshot BMP files of the run (one day folder, named as the window programs know a
// snapshot folder), sorted.
inline std::vector<fs::path> SnapshotFiles(const fs::path& capturedFiles) {
    std::vector<fs::path> found;
    if (!fs::is_directory(capturedFiles)) return found;
    for (const auto& day : fs::directory_iterator(capturedFiles))
        if (common::station::IsSnapshotFolderName(day.path().filename().string()))
            for (const auto& f : fs::directory_iterator(day.path())) found.push_back(f.path());
    std::sort(found.begin(), found.end());
    return found;
}

// The pixels of an 8-bit bottom-up BMP file, top row first.
inline std::vector<uint8_t> BmpPixels(const fs::path& file, int rows, int cols) {
    std::string bytes = test_support::ReadAll(file);
    std::vector<uint8_t> pixels;
    if (bytes.size() != 1078u + static_cast<size_t>(rows) * cols) return pixels;
    pixels.resize(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            pixels[static_cast<size_t>(r) * cols + c] =
                static_cast<uint8_t>(bytes[1078 + static_cast<size_t>(rows - 1 - r) * cols + c]);
    return pixels;
}

}  // namespace viewer_test
