/*
 * Reads grab817's arguments with the shared reader: the archive flag is fixed at 0, then the first
 * camera and the night values are taken or asked for in order.
 */
#include "capture/grab817/args_817.h"

#include <utility>

#include "lib/capture/argument_reader.h"

namespace grab817 {

Arguments817 ReadArguments817(std::vector<std::string> words, double pause, int fd, std::string* refusal) {
    // With more than four words none is kept, so every value is asked for.
    if (words.size() > 4) words.clear();
    capture::ArgumentReader read(std::move(words), pause, fd);
    Arguments817 a;
    a.archiveFlag = 0;
    a.firstCamera = read.Int(" Enter the starting camera number: ", "the starting camera number");
    read.Night(&a);
    if (refusal != nullptr)
        *refusal = read.Refusal();
    else
        read.EndOnRefusal();
    return a;
}

}  // namespace grab817
