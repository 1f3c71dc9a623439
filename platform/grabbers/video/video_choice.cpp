/*
 * Chooses between the simulated and the V4L2 devices: only ORVI_GRABBER set exactly to "simulated"
 * picks the simulation, and MakeVideoKit builds the kit, the simulation reading its own settings
 * from the environment.
 */
#include "platform/grabbers/video/video_choice.h"

#include <cstdlib>

#include "platform/grabbers/video/video_sim.h"
#include "platform/grabbers/video/video_v4l2.h"

namespace grabbers::video {

VideoBackend VideoBackendFromEnvironment() {
    const char* choice = std::getenv("ORVI_GRABBER");
    return (choice != nullptr && std::string(choice) == "simulated") ? VideoBackend::Simulated : VideoBackend::V4l2;
}

std::unique_ptr<VideoKit> MakeVideoKit(VideoBackend backend, std::string* problems) {
    if (backend == VideoBackend::Simulated) return std::make_unique<SimVideoKit>(SimVideoSettingsFromEnvironment(problems));
    return std::make_unique<V4l2VideoKit>(grabbers::MakeLinuxV4l2Port());
}

}  // namespace grabbers::video
