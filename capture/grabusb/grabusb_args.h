#pragma once
// grabusb's command line:
//   grabusb archive-flag processes duration base-folder
// Every argument from the first missing one on is asked for at the console, in that order; a
// prompt with nobody to answer ends the program (capture/prompts.h).
#include <string>
#include <vector>

namespace grabusb {

struct Arguments {
    int archiveFlag = 0;
    int processes = 1;
    double duration = 0.0;  // > 0 hours, 0 ENTER, < 0 sun elevation in degrees
    std::string baseFolder;
};

// Reads the arguments after the program name, asks for the rest and echoes the values.
Arguments ReadArguments(const std::vector<std::string>& words, double fatalPauseSeconds);

}  // namespace grabusb
