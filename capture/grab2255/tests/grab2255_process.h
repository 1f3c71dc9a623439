#pragma once
// grab2255 run as a child process in a station folder made by code, with the simulated 2255.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/station/station_maker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace grab2255_test {

namespace fs = std::filesystem;

using test_support::ReadAll;
using ChildRun = test_support::ChildResult;

// A station in a fresh temporary folder: cameras 101..104, N frames per FF file.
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
    }
    std::string Program() const { return (root / "bin" / "grab2255").string(); }
    std::string Base() const { return root.string() + "/"; }

    // Runs grab2255 with the arguments, the settings added to the environment and the given
    // bytes piped into its standard input (then closed); ended after limitSeconds.
    ChildRun Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::string& input = "", double limitSeconds = 120.0) const {
        test_support::ChildOptions options;
        options.input = input;
        options.limitSeconds = limitSeconds;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
                       {"ORVI_INPUT_SCRIPT", std::nullopt}};
        for (const auto& [key, value] : env) options.env[key] = value;
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test_support::RunChild(argv, options);
    }

    bool made = false;
    std::string problem;
};

}  // namespace grab2255_test
