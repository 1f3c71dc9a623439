#pragma once
// A capture program's command line, read in its order: each call takes the next argument given
// or, from the first one missing on, asks for it at the console (common/console/prompts.h). A
// capture started by a window program or the scheduler has nobody at a terminal: an argument
// that cannot be answered at once ends the program with a clear message and
// kExitNoConsoleAnswer instead of waiting.
//
// A number must be the whole word (lib/capture/argument_values.h): one that is not, given or
// answered, or a duration out of range is refused with a message naming the value; nothing is
// read or asked after a refusal, and the program ends with kExitLibrary (EndOnRefusal) before
// any session folder is made.
#include <string>
#include <utility>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace capture {

// A word asked for is the first word of the answer; a number, the whole answer. pauseSeconds:
// the program's pause before a fatal exit.
class ArgumentReader {
public:
    ArgumentReader(std::vector<std::string> words, double pauseSeconds, int fd = 0)
        : words_(std::move(words)), pauseSeconds_(pauseSeconds), fd_(fd) {}
    // `what` names the value in a refusal ("the archive flag").
    int Int(const std::string& prompt, const std::string& what);
    // Hours, 0 (ENTER, a day) or a negative sun elevation in degrees.
    double Duration(const std::string& prompt);
    std::string Word(const std::string& prompt);
    // The three arguments that end every capture program's command line, with their prompts:
    // the detection processes, the duration and the folder that holds ORVI/.
    void Night(NightArguments* night);

    // The first refusal, "" when there is none.
    const std::string& Refusal() const { return refusal_; }
    // Ends the program with the refusal and kExitLibrary, after the program's pause, when there
    // is one.
    void EndOnRefusal() const;

private:
    const std::string* Next();
    std::string Answer(const std::string& prompt) const;
    // The next argument given, else the answer to the prompt without the blanks around it.
    std::string NumberWord(const std::string& prompt);
    std::vector<std::string> words_;
    std::string refusal_;
    size_t next_ = 0;
    double pauseSeconds_;
    int fd_;
};

}  // namespace capture
