#pragma once
// The scope2255 live viewer: the four channels of a Sensoray 2255 as a 2 x 2 mosaic and the
// selected channel at full size, snapshots on CTRL-R, stopped by CTRL-P twice, by 12 hours, or
// by 10 seconds without a frame from any channel. It takes no arguments (any given are ignored).
// Returns the program's exit code.
#include <string>
#include <vector>

namespace scope2255 {

int RunScope2255(const std::vector<std::string>& args);

}  // namespace scope2255
