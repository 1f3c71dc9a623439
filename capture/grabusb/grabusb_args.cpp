#include "capture/grabusb/grabusb_args.h"

#include <cstdio>
#include <cstdlib>

#include "capture/prompts.h"

namespace grabusb {

Arguments ReadArguments(const std::vector<std::string>& words, double pause) {
    Arguments a;
    const size_t n = words.size();
    a.archiveFlag = n > 0 ? std::atoi(words[0].c_str())
                          : capture::PromptInt(" Enter the archive flag (0=NO, 1=COPY, 2=MOVE, -1=NoDetect): ", pause);
    a.processes = n > 1 ? std::atoi(words[1].c_str())
                        : capture::PromptInt(" Enter the number of detection processes: ", pause);
    a.duration = n > 2 ? std::atof(words[2].c_str())
                       : capture::PromptDouble(" Enter the duration in +hours, or sun elevation in -degrees: ", pause);
    a.baseFolder = n > 3 ? words[3] : capture::PromptWord(" Enter the ORVI directory location (without \\ORVI): ", pause);
    std::printf("archive_flag   %d \n", a.archiveFlag);
    std::printf("nprocess       %d \n", a.processes);
    std::printf("duration_hours %lf \n", a.duration);
    std::printf("orvidirectory  %s \n", a.baseFolder.c_str());
    std::fflush(stdout);
    return a;
}

}  // namespace grabusb
