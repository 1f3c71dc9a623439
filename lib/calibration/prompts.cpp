/*
 * Each prompt gets one answer. With an input script active, the prompt and its scripted answer are
 * echoed so the console log reads as if typed; otherwise the answer comes from the console. The
 * numeric readers parse that answer with sscanf.
 */
#include "lib/calibration/prompts.h"

#include <cstdio>

#include "lib/calibration/cal_exit.h"
#include "platform/kit/input_script.h"
#include "base/console.h"

namespace calibration {

std::string PromptAnswer(const std::string& prompt) {
    if (kit::ActiveInputScript() != nullptr) {
        std::fputs(prompt.c_str(), stdout);
        std::fflush(stdout);
        std::string answer = kit::NextScriptAnswer(prompt);
        std::printf("%s\n", answer.c_str());
        return answer;
    }
    std::optional<std::string> line = os::PromptLine(prompt);
    // No console line means nobody can answer, so the program ends with code 1 naming the prompt
    // rather than going on with an empty answer.
    if (!line)
        CalibrationExit("\n ERROR ===> No answer to \"" + prompt +
                            "\": give every argument on the command line when nobody is at the console\n",
                        1, 0.0);
    return *line;
}

bool PromptInt(const std::string& prompt, int& value) {
    // Only the leading number counts: "12abc" gives 12 and true, and "abc" gives false with value
    // untouched.
    return std::sscanf(PromptAnswer(prompt).c_str(), "%d", &value) == 1;
}

bool PromptDouble(const std::string& prompt, double& value) {
    return std::sscanf(PromptAnswer(prompt).c_str(), "%lf", &value) == 1;
}

}  // namespace calibration
