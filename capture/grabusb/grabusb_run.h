#pragma once
// The grabusb program: up to eight USB video dongles captured for a night through the capture
// session frame, with its windows. Returns the program's exit code.
#include <string>
#include <vector>

namespace grabusb {

int RunGrabusb(const std::vector<std::string>& args);

}  // namespace grabusb
