/*
 * Chooses the 812 kit: the simulated board set up from the environment when ORVI_GRABBER reads
 * "simulated", otherwise nullptr with a matching message for the program.
 */
#include "platform/grabbers/s812/s812_choice.h"

#include "platform/grabbers/s812/s812_sim.h"
#include "platform/grabbers/sky/sim_journal.h"

namespace grabbers::s812 {

std::unique_ptr<S812Sdk> MakeS812Sdk(const std::array<int, kChannels>& cameras, std::string* problems) {
    if (sky::SimEnvText("ORVI_GRABBER") != "simulated") return nullptr;
    return std::make_unique<SimS812>(SimS812SettingsFromEnvironment(cameras, problems));
}

const char* S812NoDriverMessage() {
    return " ====> ERROR: No Sensoray 812 driver on this system: real 812 boards are not driven here;"
           " set ORVI_GRABBER=simulated to run on the simulated board\n";
}

}  // namespace grabbers::s812
