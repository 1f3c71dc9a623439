/*
 * Picks the 817 grabber a program drives. It gives the simulated grabber, built from its
 * environment settings, only when ORVI_GRABBER is exactly "simulated"; otherwise it gives nullptr,
 * and the program then prints the no-driver line.
 */
#include "platform/grabbers/s817/s817_choice.h"

#include "platform/grabbers/s817/s817_sim.h"
#include "platform/grabbers/sky/sim_journal.h"

namespace grabbers::s817 {

std::unique_ptr<S817Sdk> MakeS817Sdk(const std::array<int, kChannels>& cameras, std::string* problems) {
    if (sky::SimEnvText("ORVI_GRABBER") != "simulated") return nullptr;
    return std::make_unique<SimS817>(SimS817SettingsFromEnvironment(cameras, problems));
}

const char* S817NoDriverMessage() {
    return " ====> ERROR: No Sensoray 817 driver on this system: real 817 grabbers are not driven here;"
           " set ORVI_GRABBER=simulated to run on the simulated grabber\n";
}

}  // namespace grabbers::s817
