#pragma once
// Prompts for command-line arguments that were not given. A capture started by a window
// program or the scheduler has nobody at a terminal: an argument that cannot be answered at
// once ends the program with a clear message and kExitNoConsoleAnswer instead of waiting.
#include <string>

namespace capture {

// Reads with atoi / atof semantics (a word that is not a number reads as 0); the folder is the
// first word of the answer. pauseSeconds: the program's pause before a fatal exit.
int PromptInt(const std::string& prompt, double pauseSeconds, int fd = 0);
double PromptDouble(const std::string& prompt, double pauseSeconds, int fd = 0);
std::string PromptWord(const std::string& prompt, double pauseSeconds, int fd = 0);

}  // namespace capture
