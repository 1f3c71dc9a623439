#pragma once
// The grabusb program: up to eight USB video dongles captured for a night through the capture
// session frame, with its windows. Returns the program's exit code.
namespace grabusb {

int RunGrabusb(int argc, char** argv);

}  // namespace grabusb
