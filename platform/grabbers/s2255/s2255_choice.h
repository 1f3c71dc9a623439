#pragma once
// Which 2255 a program talks to. The simulated device is used only when a setting asks for it,
// never because no real device was found (a missing device must stay a missing device):
//
//   ORVI_GRABBER=simulated   the simulated sky (s2255_sim.h, with its own settings)
//   unset or anything else   the V4L2 driver (s2255_v4l2.h)
#include <array>
#include <memory>
#include <string>

#include "platform/grabbers/s2255/s2255_sdk.h"

namespace grabbers::s2255 {

enum class S2255Backend { V4l2, Simulated };

// The backend the environment asks for.
S2255Backend S2255BackendFromEnvironment();

// A device of that backend. The cameras name the simulated channels in the sky's truth log;
// problems with the simulated device's settings are named in *problems.
std::unique_ptr<S2255Sdk> MakeS2255Sdk(S2255Backend backend, const std::array<int, 4>& cameras,
                                       std::string* problems = nullptr);

}  // namespace grabbers::s2255
