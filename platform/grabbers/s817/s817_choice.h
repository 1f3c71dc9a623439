#pragma once
// Which 817 grabber a program drives: the simulated grabber when ORVI_GRABBER=simulated, else
// none, because no Linux driver for the Sensoray 817 exists here: real grabbers are not driven.
#include <array>
#include <memory>
#include <string>

#include "platform/grabbers/s817/s817_sdk.h"

namespace grabbers::s817 {

// The simulated board (cameras of channels 1..16 for its sky), or nullptr when the environment
// does not ask for it. Settings that cannot be read are named in *problems.
std::unique_ptr<S817Sdk> MakeS817Sdk(const std::array<int, kChannels>& cameras, std::string* problems = nullptr);

// The line a program prints when MakeS817Sdk gave nothing.
const char* S817NoDriverMessage();

}  // namespace grabbers::s817
