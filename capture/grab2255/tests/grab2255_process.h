#pragma once
// grab2255 run as a child process in a station folder made by code, with the simulated 2255.
#include <map>
#include <string>
#include <vector>

#include "lib/capture/tests/program_station.h"

namespace grab2255_test {

using namespace capture_test;

// A station in a fresh temporary folder: cameras 101..104, N frames per FF file.
struct TestStation : capture_test::ProgramStation {
    explicit TestStation(const std::string& name, int framesPerFF = 32) : ProgramStation(name) {
        station_maker::StationSpec spec;
        spec.framesPerFF = framesPerFF;
        Make(spec);
    }

    // Runs grab2255 (ProgramStation::Run).
    ChildRun Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::string& input = "", double limitSeconds = 120.0, int stopSignal = 0,
                   const std::string& stopWhen = "") const {
        return Run("grab2255", args, env, input, limitSeconds, stopSignal, stopWhen);
    }
};

}  // namespace grab2255_test
