#include "capture/grab817/args_817.h"

#include <cstdlib>

#include "capture/prompts.h"

namespace grab817 {

Arguments817 ReadArguments817(std::vector<std::string> words, double pause, int fd) {
    if (words.size() > 4) words.clear();
    const size_t n = words.size();
    Arguments817 a;
    a.firstCamera = n > 0 ? std::atoi(words[0].c_str()) : capture::PromptInt(" Enter the starting camera number: ", pause, fd);
    a.processes = n > 1 ? std::atoi(words[1].c_str())
                        : capture::PromptInt(" Enter the number of detection processes: ", pause, fd);
    a.duration = n > 2 ? std::atof(words[2].c_str())
                       : capture::PromptDouble(" Enter the duration in +hours, or sun elevation in -degrees: ", pause, fd);
    a.baseFolder = n > 3 ? words[3] : capture::PromptWord(" Enter the ORVI directory location (without \\ORVI): ", pause, fd);
    return a;
}

}  // namespace grab817
