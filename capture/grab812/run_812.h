#pragma once
// grab812 and grab812dec: one program, two builds. grab812 captures the eight channels of one
// Sensoray 812 board; grab812dec adds a decimated twin stream to every channel (16 streams,
// cameras first..first+15) and merges the night in two passes.
#include <string>
#include <vector>

namespace grab812 {

int RunGrab812(const std::vector<std::string>& args, bool decimated);

}  // namespace grab812
