#pragma once
// The command line of grab812 and grab812dec:
//   grab812 config-file archive-flag first-camera processes duration base-folder
// Every argument from the first one missing on is asked for on the console, in that order;
// extra arguments are ignored.
#include <string>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace grab812 {

struct Arguments812 : capture::NightArguments {
    std::string configFile;  // a bare file name in the program's folder
    int firstCamera = 0;
};

// words: the arguments after the program name. Asks the console for the rest (no answer ends
// the program with the console's exit code); pauseSeconds is the pause before such an end. A
// refused value (lib/capture/argument_reader.h) ends the program too, or, with `refusal` given,
// is said there (the values are then incomplete).
Arguments812 ReadArguments812(const std::vector<std::string>& words, double pauseSeconds, int fd = 0,
                              std::string* refusal = nullptr);

}  // namespace grab812
