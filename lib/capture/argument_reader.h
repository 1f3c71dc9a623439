#pragma once
// A capture program's command line, read in its order: each call takes the next argument given
// or, from the first one missing on, asks for it at the console (common/console/prompts.h). A
// capture started by a window program or the scheduler has nobody at a terminal: an argument
// that cannot be answered at once ends the program with a clear message and
// kExitNoConsoleAnswer instead of waiting.
#include <string>
#include <utility>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace capture {

// Reads with atoi / atof semantics (a word that is not a number reads as 0, and so do "nan" and
// "inf"); a word asked for is the first word of the answer. pauseSeconds: the program's pause
// before a fatal exit.
class ArgumentReader {
public:
    ArgumentReader(std::vector<std::string> words, double pauseSeconds, int fd = 0)
        : words_(std::move(words)), pauseSeconds_(pauseSeconds), fd_(fd) {}
    int Int(const std::string& prompt);
    double Double(const std::string& prompt);
    std::string Word(const std::string& prompt);
    // The three arguments that end every capture program's command line, with their prompts:
    // the detection processes, the duration (hours; negative: the sun elevation) and the folder
    // that holds ORVI/.
    void Night(NightArguments* night);

private:
    const std::string* Next();
    std::string Answer(const std::string& prompt) const;
    std::vector<std::string> words_;
    size_t next_ = 0;
    double pauseSeconds_;
    int fd_;
};

}  // namespace capture
