#pragma once
// The grab2255 program: four channels of a Sensoray 2255 captured for a night through the
// capture session frame, with its windows. Returns the program's exit code.
#include <string>
#include <vector>

namespace grab2255 {

int RunGrab2255(const std::vector<std::string>& args);

}  // namespace grab2255
