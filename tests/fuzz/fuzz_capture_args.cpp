// The command lines of grabusb, grab812 and grab817 (capture::ArgumentReader), as an operator, a
// window program or a scheduler's settings may give them: the first line holds the arguments
// (blank-separated), each further line answers one prompt, on standard input. Every prompt gets
// an answer (one with nobody to give it ends the program on purpose). The values read are
// refused with a reason, or make a capture schedule, and the folder is one word.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/grab812/args_812.h"
#include "capture/grab817/args_817.h"
#include "capture/grabusb/grabusb_args.h"
#include "lib/capture/schedule.h"
#include "fuzz_file.h"

namespace {

// The schedule of a capture started at JD 2460000.5 (2023-02-24 0 h UT) at 45 N, 75 W.
void CheckNight(const capture::NightArguments& night, const std::string& refusal) {
    if (!refusal.empty()) {
        if (refusal.find(" ERROR ===> ") != 0) std::abort();
        return;
    }
    if (night.baseFolder.find_first_of(" \t\r\n") != std::string::npos) std::abort();
    const os::UtcTime now{2023, 2, 24, 0, 0, 0, 0};
    const capture::Schedule plan = capture::PlanCapture(2460000.5, now, night.duration, 0.785398, 1.308997);
    if (!plan.refused && !(plan.start <= plan.end)) std::abort();
}

// Standard input from the start of the answers.
void Rewind(const std::string& answers) {
    const int fd = ::open(answers.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    ::dup2(fd, 0);
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CommandInput command = fuzz::SplitCommandInput(data, size);
    const std::vector<std::string>& words = command.words;
    // More answer lines than any program asks for.
    const std::string answers = fuzz::Inputs().Write("answers.txt", command.answers + "\n\n\n\n\n\n\n");

    std::string refusal;
    Rewind(answers);
    const capture::NightArguments usb = grabusb::ReadArguments(words, 0.0, &refusal);
    CheckNight(usb, refusal);
    Rewind(answers);
    const capture::NightArguments s812 = grab812::ReadArguments812(words, 0.0, 0, &refusal);
    CheckNight(s812, refusal);
    Rewind(answers);
    const capture::NightArguments s817 = grab817::ReadArguments817(words, 0.0, 0, &refusal);
    CheckNight(s817, refusal);
    return 0;
}
