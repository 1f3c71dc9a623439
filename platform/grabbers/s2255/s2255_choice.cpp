/*
 * Turns the ORVI_GRABBER setting into a backend and builds the matching device; only the exact
 * text "simulated" picks the simulated one.
 */
#include "platform/grabbers/s2255/s2255_choice.h"

#include <cstdlib>

#include "platform/grabbers/s2255/s2255_sim.h"
#include "platform/grabbers/s2255/s2255_v4l2.h"

namespace grabbers::s2255 {

S2255Backend S2255BackendFromEnvironment() {
    const char* choice = std::getenv("ORVI_GRABBER");
    return (choice != nullptr && std::string(choice) == "simulated") ? S2255Backend::Simulated : S2255Backend::V4l2;
}

std::unique_ptr<S2255Sdk> MakeS2255Sdk(S2255Backend backend, const std::array<int, 4>& cameras, std::string* problems) {
    // Only the simulated device reads settings, so problems is used on this path alone.
    if (backend == S2255Backend::Simulated)
        return std::make_unique<SimS2255>(SimS2255SettingsFromEnvironment(cameras, problems));
    return std::make_unique<V4l2S2255>(MakeLinuxV4l2Port());
}

}  // namespace grabbers::s2255
