/*
 * Reads console answers. Answer ends the program with kExitNoConsoleAnswer when PromptLine yields
 * no line. The public readers then parse the text as an int, a double or its first word.
 */
#include "capture/prompts.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "capture/exit_codes.h"
#include "platform/os/console.h"
#include "platform/os/fatal.h"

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

}  // namespace

int PromptInt(const std::string& prompt, double pauseSeconds, int fd) {
    return std::atoi(Answer(prompt, pauseSeconds, fd).c_str());
}

double PromptDouble(const std::string& prompt, double pauseSeconds, int fd) {
    return std::atof(Answer(prompt, pauseSeconds, fd).c_str());
}

std::string PromptWord(const std::string& prompt, double pauseSeconds, int fd) {
    std::istringstream words(Answer(prompt, pauseSeconds, fd));
    std::string word;
    // A blank answer leaves word empty.
    words >> word;
    return word;
}

}  // namespace capture
