/*
 * Reads a capture program's night arguments from the command-line words in order, asking at the
 * console for each value once the words run out. Each prompt reads one console line. With no line
 * to read, the program ends through FatalExit with kExitNoConsoleAnswer after the pause given.
 * Numbers are read with atoi or atof, so a word that is not a number reads as 0.
 */
#include "lib/capture/prompts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "lib/capture/exit_codes.h"
#include "base/console.h"
#include "base/fatal.h"

namespace capture {
namespace {

std::string Answer(const std::string& prompt, double pauseSeconds, int fd) {
    std::optional<std::string> line = os::PromptLine(prompt, fd);
    if (!line)
        os::FatalExit("\n ERROR ===> No answer to \"" + prompt +
                          "\": give every argument on the command line when nobody is at the console",
                      kExitNoConsoleAnswer, pauseSeconds);
    std::printf("\n");
    return *line;
}

// atof, save that "nan" and "inf" (which atof takes) read as any word that is not a number:
// no duration or elevation is such a number.
double NumberOf(const std::string& word) {
    const double value = std::atof(word.c_str());
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

int PromptInt(const std::string& prompt, double pauseSeconds, int fd) {
    return std::atoi(Answer(prompt, pauseSeconds, fd).c_str());
}

double PromptDouble(const std::string& prompt, double pauseSeconds, int fd) {
    return NumberOf(Answer(prompt, pauseSeconds, fd));
}

std::string PromptWord(const std::string& prompt, double pauseSeconds, int fd) {
    std::istringstream words(Answer(prompt, pauseSeconds, fd));
    std::string word;
    // Only the first whitespace-separated word is kept; a blank line gives an empty word.
    words >> word;
    return word;
}

const std::string* ArgumentReader::Next() {
    // Each call consumes one word, and the result is null once every command-line word is used.
    return next_ < words_.size() ? &words_[next_++] : nullptr;
}

int ArgumentReader::Int(const std::string& prompt) {
    const std::string* word = Next();
    return word ? std::atoi(word->c_str()) : PromptInt(prompt, pauseSeconds_, fd_);
}

double ArgumentReader::Double(const std::string& prompt) {
    const std::string* word = Next();
    return word ? NumberOf(*word) : PromptDouble(prompt, pauseSeconds_, fd_);
}

std::string ArgumentReader::Word(const std::string& prompt) {
    const std::string* word = Next();
    return word ? *word : PromptWord(prompt, pauseSeconds_, fd_);
}

// This order fixes the command line's order: processes, duration, base folder. A processes word
// that is not a number reads as 0, so no detector runs.
void ArgumentReader::Night(NightArguments* night) {
    night->processes = Int(" Enter the number of detection processes: ");
    night->duration = Double(" Enter the duration in +hours, or sun elevation in -degrees: ");
    night->baseFolder = Word(" Enter the ORVI directory location (without \\ORVI): ");
}

}  // namespace capture
