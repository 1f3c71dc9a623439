/*
 * Asks for a whole or real number, one answer line at a time, through the console's line prompt.
 * An answer in which sscanf finds no number is echoed with a complaint and the same prompt is
 * asked again. When no answer can be had, the program ends with exit code 1 instead of looping.
 */
#include "lib/prompts/number_prompt.h"

#include <cstdio>

#include "base/console.h"
#include "base/fatal.h"

namespace toolprompt {
namespace {

// The answer to the prompt; ends the program when nobody gives one.
std::string Answer(const std::string& prompt) {
    std::optional<std::string> answer = os::PromptLine(prompt);
    if (!answer) {
        // The message quotes the prompt without its leading and trailing blanks and newlines, so
        // "\n Enter mode: " is quoted as "Enter mode:".
        const size_t start = prompt.find_first_not_of("\n ");
        std::string question = start == std::string::npos ? prompt : prompt.substr(start);
        while (!question.empty() && (question.back() == ' ' || question.back() == '\n')) question.pop_back();
        os::FatalExit("\n ERROR ===> No answer to \"" + question + "\": nobody is there to answer, nothing done", 1,
                      0.0);
    }
    return *answer;
}

}  // namespace

long AskInteger(const std::string& prompt) {
    for (;;) {
        const std::string answer = Answer(prompt);
        long value = 0;
        if (std::sscanf(answer.c_str(), "%ld", &value) == 1) return value;
        std::printf("\n \"%s\" is not a whole number\n", answer.c_str());
    }
}

double AskReal(const std::string& prompt) {
    for (;;) {
        const std::string answer = Answer(prompt);
        double value = 0.0;
        if (std::sscanf(answer.c_str(), "%lf", &value) == 1) return value;
        std::printf("\n \"%s\" is not a number\n", answer.c_str());
    }
}

}  // namespace toolprompt
