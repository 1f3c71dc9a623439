#pragma once
// The console's prompts where the console cannot answer them: a program that a window program
// starts has no terminal, so its questions go to an input box titled with the program's name,
// which the input script (ORVI_INPUT_SCRIPT) answers when there is one, or a person on a
// display. With neither, nobody answers and the program's prompt fails as before. Every program
// that links the forms has it registered (UseQtDialogs).
#include <optional>
#include <string>

namespace forms {

// The prompt asker of os::PromptLine: the prompt, trimmed of its blanks and line ends, asked in
// an input box; nothing when cancelled or when nobody can answer.
std::optional<std::string> AskPromptInInputBox(const std::string& prompt);

}  // namespace forms
