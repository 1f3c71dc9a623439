#include "capture/grabusb/grabusb_args.h"

#include <cstdio>

#include "lib/capture/prompts.h"

namespace grabusb {

Arguments ReadArguments(const std::vector<std::string>& words, double pause) {
    capture::ArgumentReader read(words, pause);
    Arguments a;
    a.archiveFlag = read.Int(" Enter the archive flag (0=NO, 1=COPY, 2=MOVE, -1=NoDetect): ");
    read.Night(&a);
    std::printf("archive_flag   %d \n", a.archiveFlag);
    std::printf("nprocess       %d \n", a.processes);
    std::printf("duration_hours %lf \n", a.duration);
    std::printf("orvidirectory  %s \n", a.baseFolder.c_str());
    std::fflush(stdout);
    return a;
}

}  // namespace grabusb
