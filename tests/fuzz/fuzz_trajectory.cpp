// heliofit's two inputs as a person may have edited them: TrajectoryParameters.txt (the input up
// to its first NUL) and LeapSeconds.txt (the rest). Each is read or refused with its line named;
// what is read gives an orbit, its Monte Carlo sigmas and a table under a bare file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/astro/time_coords.h"
#include "fuzz_file.h"
#include "tools/heliofit/heliofit_run.h"
#include "tools/heliofit/orbit.h"

using common::astro::JulianDateTime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [trajectoryText, leapText] = fuzz::SplitAtNul(data, size);
    const fuzz::InputFolder& inputs = fuzz::Inputs();
    const std::optional<heliofit::TrajectoryInput> input =
        heliofit::ReadTrajectoryParameters(inputs.Write("TrajectoryParameters.txt", trajectoryText));
    if (!input) return 0;

    const heliofit::TrajectoryTime& t = input->time;
    heliofit::TrajectorySolution nominal = input->values;
    heliofit::TrajectorySigmas sigmas = input->sigmas;
    nominal.jdUTC = JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    const std::optional<double> leap = heliofit::LeapSeconds(nominal.jdUTC, inputs.Write("LeapSeconds.txt", leapText));
    if (!leap) return 0;
    nominal.jdTT = nominal.jdUTC + (*leap + heliofit::TTminusTAI) / 86400.0;
    sigmas.jdUTC = sigmas.jdTT = t.sigmaSeconds / 86400.0;

    heliofit::OrbitRecord orbit, orbitSigmas;
    heliofit::OrbitMonteCarlo(nominal, sigmas, orbit, orbitSigmas);
    const std::string name = heliofit::OrbitFileName(t);
    if (name.find('/') != std::string::npos) std::abort();
    heliofit::OrbitTable(t, orbit, orbitSigmas);
    return 0;
}
