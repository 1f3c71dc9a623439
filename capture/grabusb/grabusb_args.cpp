/*
 * Reads grabusb's command words: the archive flag first, then the night's settings through the
 * shared ArgumentReader, and echoes the values read. When given a refusal string, it hands the
 * reader's refusal back to the caller and echoes nothing. Without one, the reader ends the program
 * itself on a refusal.
 */
#include "capture/grabusb/grabusb_args.h"

#include <cstdio>

#include "lib/capture/argument_reader.h"
#include "base/console.h"
#include "common/text/format.h"

namespace grabusb {

Arguments ReadArguments(const std::vector<std::string>& words, double pause, std::string* refusal) {
    capture::ArgumentReader read(words, pause);
    Arguments a;
    a.archiveFlag = read.Int(" Enter the archive flag (0=NO, 1=COPY, 2=MOVE, -1=NoDetect): ", "the archive flag");
    read.Night(&a);
    if (refusal != nullptr) {
        *refusal = read.Refusal();
        if (!refusal->empty()) return a;
    } else {
        read.EndOnRefusal();
    }
    os::ConsoleWrite(common::text::Format("archive_flag   %d \n", a.archiveFlag));
    os::ConsoleWrite(common::text::Format("nprocess       %d \n", a.processes));
    os::ConsoleWrite(common::text::Format("duration_hours %lf \n", a.duration));
    os::ConsoleWrite(common::text::Format("orvidirectory  %s \n", a.baseFolder.c_str()));
    return a;
}

}  // namespace grabusb
