#pragma once
// grab817 run as a child process in a station folder made by code, on the simulated 817: sixteen
// cameras from kFirst, the first four calibrated.
#include <map>
#include <string>
#include <vector>

#include "lib/capture/tests/program_station.h"

namespace grab817_test {

constexpr int kFirst = 501;

struct Station817 : capture_test::ProgramStation {
    // cameraFileRate: the camera parameter files' frame rate (0: the video's 30).
    explicit Station817(double cameraFileRate = 0.0) {
        station_maker::GrabberStationSpec spec;
        spec.cameraFileRate = cameraFileRate;
        for (int i = 0; i < 16; ++i) spec.cameras.push_back(kFirst + i);
        spec.calibrated = 4;
        spec.programs = {"grab817", "spotter"};
        Make(spec);
    }
    // Runs grab817 (ProgramStation::Run), without meteors unless the settings ask for them.
    test_support::ChildResult Run(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                                  const std::string& input = "", double limit = 120.0) const {
        env.emplace("ORVI_SKY_METEOR_INTERVAL_S", "0");
        return ProgramStation::Run("grab817", args, env, input, limit);
    }
};

}  // namespace grab817_test
