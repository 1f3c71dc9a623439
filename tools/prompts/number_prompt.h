#pragma once
// The number questions a tool asks before it starts ("Enter display mode: "): the prompt is
// printed and the answer read as one line from a terminal or from lines waiting on standard
// input. A program that can also show an input box passes it as `other`, asked when no line
// is there. With nobody to answer the program ends at once (exit code 1) with a message that
// names the question, instead of waiting.
#include <functional>
#include <optional>
#include <string>

namespace toolprompt {

// Asks for one line where the console has none: the answer, or nothing when cancelled.
using OtherAsker = std::function<std::optional<std::string>(const std::string& prompt)>;

// The first whole number of the answer, as "%ld" reads it; asked again until there is one.
long AskInteger(const std::string& prompt, const OtherAsker& other = {});

// The first real number of the answer, as "%lf" reads it; asked again until there is one.
double AskReal(const std::string& prompt, const OtherAsker& other = {});

}  // namespace toolprompt
