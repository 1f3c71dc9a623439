/*
 * Reads a capture program's arguments in order. Next hands out the given words, and once they run
 * out Answer asks at the console on fd_. A prompt with nobody to answer it ends the program
 * through FatalExit with kExitNoConsoleAnswer. Int and Duration take their words through
 * argument_values and keep the first refusal in refusal_. After a refusal every later call returns
 * 0 or "" without reading or asking.
 */
#include "lib/capture/argument_reader.h"

#include "lib/capture/argument_values.h"
#include "lib/capture/exit_codes.h"
#include "common/console/prompts.h"
#include "base/console.h"
#include "base/fatal.h"

namespace capture {

std::string ArgumentReader::Answer(const std::string& prompt) const {
    const double pauseSeconds = pauseSeconds_;
    std::string answer = common::console::Answer(
        prompt,
        [pauseSeconds](const std::string& unanswered) {
            // The lambda holds a copy of the pause, not the reader.
            os::FatalExit("\n ERROR ===> No answer to \"" + unanswered +
                              "\": give every argument on the command line when nobody is at the console",
                          kExitNoConsoleAnswer, pauseSeconds);
        },
        fd_);
    os::ConsoleWrite("\n");
    return answer;
}

void ArgumentReader::EndOnRefusal() const {
    if (!refusal_.empty()) os::FatalExit(refusal_, kExitLibrary, pauseSeconds_);
}

// next_ moves only when a word is handed out, so once the words run out every later call goes to
// the console.
const std::string* ArgumentReader::Next() { return next_ < words_.size() ? &words_[next_++] : nullptr; }

std::string ArgumentReader::NumberWord(const std::string& prompt) {
    if (const std::string* word = Next()) return *word;
    const std::string answer = Answer(prompt);
    // An all-blank answer becomes the empty word, which the number parsers then refuse.
    const size_t first = answer.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // For "  12 \t", first is 2 and the last non-blank is at 3, so substr(2, 2) gives "12".
    return answer.substr(first, answer.find_last_not_of(" \t") - first + 1);
}

int ArgumentReader::Int(const std::string& prompt, const std::string& what) {
    int value = 0;
    // A refused word leaves the value 0.
    if (refusal_.empty()) TakeInteger(NumberWord(prompt), what, &value, &refusal_);
    return value;
}

double ArgumentReader::Duration(const std::string& prompt) {
    double value = 0.0;
    if (refusal_.empty()) TakeDuration(NumberWord(prompt), &value, &refusal_);
    return value;
}

std::string ArgumentReader::Word(const std::string& prompt) {
    // After a refusal, no word is taken and nothing is asked.
    if (!refusal_.empty()) return "";
    const std::string* word = Next();
    // A given word is taken whole, but an answer is cut to its first word.
    return word ? *word : common::console::FirstWordOf(Answer(prompt));
}

void ArgumentReader::Night(NightArguments* night) {
    // The order here is the order of the arguments on the command line, so the three calls must
    // stay in this order.
    night->processes = Int(" Enter the number of detection processes: ", "the number of detection processes");
    night->duration = Duration(" Enter the duration in +hours, or sun elevation in -degrees: ");
    night->baseFolder = Word(" Enter the ORVI directory location (without \\ORVI): ");
}

}  // namespace capture
