#pragma once
// grab817's command line: first-camera processes duration base-folder. With one to four
// arguments the given ones are taken and the rest asked for in order; with none, or more than
// four, all four are asked for.
#include <string>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace grab817 {

// No archive flag: the FF files and the subset files stay in the captured folder (flag 0).
struct Arguments817 : capture::NightArguments {
    int firstCamera = 0;
};

// A refused value (lib/capture/argument_reader.h) ends the program, or, with `refusal` given, is
// said there (the values are then incomplete).
Arguments817 ReadArguments817(std::vector<std::string> words, double pauseSeconds, int fd = 0,
                              std::string* refusal = nullptr);

}  // namespace grab817
