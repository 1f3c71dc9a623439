#pragma once
// The console's questions, for every program that needs an answer before it can go on (an
// argument not given, a number, a choice). The prompt is printed and the answer read as one
// line from a terminal or from a line already waiting on standard input, else from the prompt
// asker a window layer registers (an input box, which an input script answers): os::PromptLine.
// A program that reads its answers from an input script before the console asks with
// FirstAsk::Script. With nobody to answer, the caller's NobodyAnswers ends the program at once,
// naming the question, instead of waiting.
#include <functional>
#include <optional>
#include <string>

namespace common::console {

// Ends the program because nobody answered the prompt; it must not return.
using NobodyAnswers = std::function<void(const std::string& prompt)>;

// Who is asked first: the console (then the registered asker), or an active input script (the
// prompt printed and its answer echoed after it, as a person's would be), then the console.
enum class FirstAsk { Console, Script };

// The answer line (CR and LF stripped), or nothing when nobody can answer (for a caller that
// says itself why it stops).
std::optional<std::string> AnswerLine(const std::string& prompt, int fd = 0);

// The answer line (CR and LF stripped).
std::string Answer(const std::string& prompt, const NobodyAnswers& nobody, int fd = 0,
                   FirstAsk first = FirstAsk::Console);

// A tool's number question, asked again until the answer holds the number ("%ld" / "%lf"). An
// active input script answers first, as it answers the tool's dialogs; with nobody to answer the
// program ends with exit code 1.
long AskInteger(const std::string& prompt);
double AskReal(const std::string& prompt);

// The answer's first number as "%d" / "%lf" read it; false (value unchanged) when it does not
// start with one.
bool AskInt(const std::string& prompt, int& value, const NobodyAnswers& nobody, FirstAsk first = FirstAsk::Console);
bool AskDouble(const std::string& prompt, double& value, const NobodyAnswers& nobody,
               FirstAsk first = FirstAsk::Console);

// atof, save that "nan" and "inf" (which atof takes) read as any word that is not a number, 0.
double FiniteNumberOf(const std::string& word);

// The first blank-separated word of the answer ("" when it has none).
std::string FirstWordOf(const std::string& answer);

}  // namespace common::console
