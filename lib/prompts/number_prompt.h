#pragma once
// The number questions a tool asks before it starts ("Enter display mode: "): the prompt is
// printed and the answer read as one line from a terminal or from lines waiting on standard
// input, else from the console's prompt asker (a program that links the forms asks in an input
// box, platform/forms/console_prompt.h). With nobody to answer the program ends at once (exit
// code 1) with a message that names the question, instead of waiting.
#include <string>

namespace toolprompt {

// The first whole number of the answer, as "%ld" reads it; asked again until there is one.
long AskInteger(const std::string& prompt);

// The first real number of the answer, as "%lf" reads it; asked again until there is one.
double AskReal(const std::string& prompt);

}  // namespace toolprompt
