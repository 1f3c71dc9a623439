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
#include "tests/support/wait.h"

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
    // With stopSignal set, that signal is sent once the output holds stopWhen.
    ChildRun Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::string& input = "", double limitSeconds = 120.0, int stopSignal = 0,
                   const std::string& stopWhen = "") const {
        test_support::ChildOptions options;
        options.input = input;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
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
        if (stopSignal != 0 &&
            test_support::WaitUntil([&] {
                return child.OutputSoFar().find(stopWhen) != std::string::npos || child.Wait(0.0).has_value();
            }, limitSeconds))
            child.Signal(stopSignal);
        if (auto run = child.Wait(limitSeconds)) return *run;
        return child.Kill();
    }

    bool made = false;
    std::string problem;
};

}  // namespace grab2255_test
