#include "tools/heliofit/heliofit_run.h"

#include <cstdio>
#include <fstream>

#include "common/astro/time_coords.h"
#include "common/console/prompts.h"
#include "base/console.h"
#include "tools/heliofit/orbit.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;

namespace heliofit {
namespace {

// The closing prompt: any number ends the program. With nobody to answer it ends at once.
void ExitPrompt() { common::console::AnswerLine("\n Enter any number and CR to exit program \n"); }

// Waits for one key at a terminal; from a pipe, takes what is there and never waits.
void WaitForKey() {
    os::ConsoleKeys keys;
    if (!keys.IsTerminal()) {
        keys.ReadKey();
        return;
    }
    while (!keys.WaitKey(1000.0)) {
    }
}

// The suite's text files end their lines with CR LF.
std::string WithCRLF(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

int RunHeliofit(const std::vector<std::string>& /*args*/) {
    const std::string trajectoryPath = "TrajectoryParameters.txt";
    if (!std::ifstream(trajectoryPath)) {
        os::ConsoleWrite(" Cannot open TrajectoryParameters.txt for reading \n");
        ExitPrompt();
        return 1;
    }
    std::optional<TrajectoryInput> input = ReadTrajectoryParameters(trajectoryPath);
    if (!input) {
        ExitPrompt();
        return 1;
    }

    const TrajectoryTime& t = input->time;
    TrajectorySolution nominal = input->values;
    TrajectorySigmas sigmas = input->sigmas;
    nominal.jdUTC = JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                   t.millisecond);
    std::optional<double> leap = LeapSeconds(nominal.jdUTC, "LeapSeconds.txt");
    if (!leap) {
        WaitForKey();
        return 1;
    }
    nominal.jdTT = nominal.jdUTC + (*leap + TTminusTAI) / 86400.0;
    sigmas.jdUTC = sigmas.jdTT = t.sigmaSeconds / 86400.0;

    OrbitRecord orbit;
    OrbitRecord orbitSigmas;
    OrbitMonteCarlo(nominal, sigmas, orbit, orbitSigmas);

    const std::string name = OrbitFileName(t);
    std::ofstream table(name, std::ios::binary);
    table << WithCRLF(OrbitTable(t, orbit, orbitSigmas));
    table.close();
    if (!table) {
        os::ConsoleWrite(common::text::Format(" Cannot open %s file for writing \n", name.c_str()));
        ExitPrompt();
        return 1;
    }
    ExitPrompt();
    return 0;
}

}  // namespace heliofit
