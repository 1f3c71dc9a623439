#include "lib/capture/argument_reader.h"

#include <cstdlib>

#include "lib/capture/exit_codes.h"
#include "common/console/prompts.h"
#include "base/console.h"
#include "base/fatal.h"

namespace capture {

using common::console::FiniteNumberOf;

std::string ArgumentReader::Answer(const std::string& prompt) const {
    const double pauseSeconds = pauseSeconds_;
    std::string answer = common::console::Answer(
        prompt,
        [pauseSeconds](const std::string& unanswered) {
            os::FatalExit("\n ERROR ===> No answer to \"" + unanswered +
                              "\": give every argument on the command line when nobody is at the console",
                          kExitNoConsoleAnswer, pauseSeconds);
        },
        fd_);
    os::ConsoleWrite("\n");
    return answer;
}

const std::string* ArgumentReader::Next() { return next_ < words_.size() ? &words_[next_++] : nullptr; }

int ArgumentReader::Int(const std::string& prompt) {
    const std::string* word = Next();
    return std::atoi(word ? word->c_str() : Answer(prompt).c_str());
}

double ArgumentReader::Double(const std::string& prompt) {
    const std::string* word = Next();
    return FiniteNumberOf(word ? *word : Answer(prompt));
}

std::string ArgumentReader::Word(const std::string& prompt) {
    const std::string* word = Next();
    return word ? *word : common::console::FirstWordOf(Answer(prompt));
}

void ArgumentReader::Night(NightArguments* night) {
    night->processes = Int(" Enter the number of detection processes: ");
    night->duration = Double(" Enter the duration in +hours, or sun elevation in -degrees: ");
    night->baseFolder = Word(" Enter the ORVI directory location (without \\ORVI): ");
}

}  // namespace capture
