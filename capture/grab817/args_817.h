#pragma once
// grab817's command line: first-camera processes duration base-folder. With one to four
// arguments the given ones are taken and the rest asked for in order; with none, or more than
// four, all four are asked for.
#include <string>
#include <vector>

namespace grab817 {

struct Arguments817 {
    int firstCamera = 0;
    int processes = 0;
    double duration = 0.0;
    std::string baseFolder;
};

Arguments817 ReadArguments817(std::vector<std::string> words, double pauseSeconds, int fd = 0);

}  // namespace grab817
