#pragma once
// grabusb's command line:
//   grabusb archive-flag processes duration base-folder
// Every argument from the first missing one on is asked for at the console, in that order; a
// prompt with nobody to answer ends the program (lib/capture/argument_reader.h).
#include <string>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace grabusb {

using Arguments = capture::NightArguments;

// Reads the arguments after the program name, asks for the rest and echoes the values. A
// refused value (lib/capture/argument_reader.h) ends the program, or, with `refusal` given, is
// said there (nothing is echoed, the values are incomplete).
Arguments ReadArguments(const std::vector<std::string>& words, double fatalPauseSeconds, std::string* refusal = nullptr);

}  // namespace grabusb
