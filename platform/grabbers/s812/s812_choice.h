#pragma once
// Which 812 board a program drives: the simulated board when ORVI_GRABBER=simulated, else none,
// because no Linux driver for the Sensoray 812 exists here: real boards are not driven.
#include <array>
#include <memory>
#include <string>

#include "platform/grabbers/s812/s812_sdk.h"

namespace grabbers::s812 {

// The simulated board (cameras of channels 0..7 for its sky), or nullptr when the environment
// does not ask for it. Settings that cannot be read are named in *problems.
std::unique_ptr<S812Sdk> MakeS812Sdk(const std::array<int, kChannels>& cameras, std::string* problems = nullptr);

// The line a program prints when MakeS812Sdk gave nothing.
const char* S812NoDriverMessage();

}  // namespace grabbers::s812
