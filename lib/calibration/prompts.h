#pragma once
// Prompts of the calibration programs: the answer comes from the input script when one is set,
// else from the console. With nobody to answer, the program ends (exit code 1) naming the prompt.
#include <string>

namespace calibration {

std::string PromptAnswer(const std::string& prompt);
// The answer read as a number ("%d" / "%lf"); false when it does not hold one.
bool PromptInt(const std::string& prompt, int& value);
bool PromptDouble(const std::string& prompt, double& value);

}  // namespace calibration
