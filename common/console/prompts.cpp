/*
 * Routes each console question to whoever can answer it. Answer lets an active input script answer
 * first when FirstAsk::Script is given, echoing its answer after the prompt. Otherwise it reads
 * one line through os::PromptLine and calls the caller's NobodyAnswers when no line comes.
 * AskInteger and AskReal build on Answer and ask again until a number scans. AskInt and AskDouble
 * ask only once.
 */
#include "common/console/prompts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "base/console.h"
#include "base/fatal.h"
#include "common/console/dialogs.h"
#include "common/text/format.h"

namespace common::console {
namespace {

// The question of a prompt without the blanks and line ends around it.
std::string Question(const std::string& prompt) {
    // Only leading line ends and spaces are skipped, so "\n Count? " becomes "Count?" once the
    // trailing blanks are cut below.
    const size_t start = prompt.find_first_not_of("\n ");
    std::string question = start == std::string::npos ? prompt : prompt.substr(start);
    while (!question.empty() && (question.back() == ' ' || question.back() == '\n')) question.pop_back();
    return question;
}

void ToolNobodyAnswers(const std::string& prompt) {
    // Exit code 1 is the code that AskInteger and AskReal promise when nobody answers.
    os::FatalExit("\n ERROR ===> No answer to \"" + Question(prompt) + "\": nobody is there to answer, nothing done", 1,
                  0.0);
}

}  // namespace

std::optional<std::string> AnswerLine(const std::string& prompt, int fd) { return os::PromptLine(prompt, fd); }

std::string Answer(const std::string& prompt, const NobodyAnswers& nobody, int fd, FirstAsk first) {
    if (first == FirstAsk::Script && ScriptIsActive()) {
        os::ConsoleWrite(prompt);
        const std::string answer = ScriptAnswer(prompt);
        os::ConsoleWrite(common::text::Format("%s\n", answer.c_str()));
        return answer;
    }
    std::optional<std::string> line = AnswerLine(prompt, fd);
    // NobodyAnswers must not return; if it does, the caller gets an empty answer.
    if (!line) nobody(prompt);
    return line ? *line : std::string();
}

long AskInteger(const std::string& prompt) {
    for (;;) {
        const std::string answer = Answer(prompt, ToolNobodyAnswers, 0, FirstAsk::Script);
        long value = 0;
        // sscanf reads only a leading number, so "12abc" gives 12, while "abc" prints the
        // complaint and asks again.
        if (std::sscanf(answer.c_str(), "%ld", &value) == 1) return value;
        os::ConsoleWrite(common::text::Format("\n \"%s\" is not a whole number\n", answer.c_str()));
    }
}

double AskReal(const std::string& prompt) {
    for (;;) {
        const std::string answer = Answer(prompt, ToolNobodyAnswers, 0, FirstAsk::Script);
        double value = 0.0;
        if (std::sscanf(answer.c_str(), "%lf", &value) == 1) return value;
        os::ConsoleWrite(common::text::Format("\n \"%s\" is not a number\n", answer.c_str()));
    }
}

bool AskInt(const std::string& prompt, int& value, const NobodyAnswers& nobody, FirstAsk first) {
    // sscanf leaves value untouched when nothing scans, which keeps the caller's default.
    return std::sscanf(Answer(prompt, nobody, 0, first).c_str(), "%d", &value) == 1;
}

bool AskDouble(const std::string& prompt, double& value, const NobodyAnswers& nobody, FirstAsk first) {
    return std::sscanf(Answer(prompt, nobody, 0, first).c_str(), "%lf", &value) == 1;
}

double FiniteNumberOf(const std::string& word) {
    const double value = std::atof(word.c_str());
    // atof takes "inf" and "nan", so they are turned into 0.0, as any word that is not a number
    // is.
    return std::isfinite(value) ? value : 0.0;
}

std::string FirstWordOf(const std::string& answer) {
    std::istringstream words(answer);
    std::string word;
    words >> word;
    return word;
}

}  // namespace common::console
