/*
 * Reads grab812's arguments in command-line order (config file, archive flag, first camera, then
 * the night arguments), asking the console for any that are missing.
 */
#include "capture/grab812/args_812.h"

#include "lib/capture/argument_reader.h"

namespace grab812 {

Arguments812 ReadArguments812(const std::vector<std::string>& words, double pause, int fd, std::string* refusal) {
    capture::ArgumentReader read(words, pause, fd);
    Arguments812 a;
    a.configFile = read.Word(" Enter the Sensoray 812 parameter config filename:  ");
    a.archiveFlag = read.Int(" Enter the archive flag (0=NONE, 1=COPY, 2=MOVE, -1=NoDetect): ", "the archive flag");
    a.firstCamera = read.Int(" Enter the starting camera number: ", "the starting camera number");
    read.Night(&a);
    // With refusal given, the caller must check the text, since the values may be incomplete.
    if (refusal != nullptr)
        *refusal = read.Refusal();
    else
        read.EndOnRefusal();
    return a;
}

}  // namespace grab812
