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

Arguments817 ReadArguments817(std::vector<std::string> words, double pauseSeconds, int fd = 0);

}  // namespace grab817
