#include "capture/grab812/args_812.h"

#include <cstdlib>

#include "capture/prompts.h"

namespace grab812 {

Arguments812 ReadArguments812(const std::vector<std::string>& words, double pause, int fd) {
    Arguments812 a;
    const size_t n = words.size();
    a.configFile = n > 0 ? words[0] : capture::PromptWord(" Enter the Sensoray 812 parameter config filename:  ", pause, fd);
    a.archiveFlag = n > 1 ? std::atoi(words[1].c_str())
                          : capture::PromptInt(" Enter the archive flag (0=NONE, 1=COPY, 2=MOVE, -1=NoDetect): ", pause, fd);
    a.firstCamera = n > 2 ? std::atoi(words[2].c_str()) : capture::PromptInt(" Enter the starting camera number: ", pause, fd);
    a.processes = n > 3 ? std::atoi(words[3].c_str())
                        : capture::PromptInt(" Enter the number of detection processes: ", pause, fd);
    a.duration = n > 4 ? std::atof(words[4].c_str())
                       : capture::PromptDouble(" Enter the duration in +hours, or sun elevation in -degrees: ", pause, fd);
    a.baseFolder = n > 5 ? words[5] : capture::PromptWord(" Enter the ORVI directory location (without \\ORVI): ", pause, fd);
    return a;
}

}  // namespace grab812
