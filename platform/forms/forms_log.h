#pragma once
// Where the forms write what a person would have seen: the window program hands its log
// routine over at start-up (the controller's and scheduler's WriteLogLine); without one, lines
// go to standard error.
#include <functional>
#include <string>

namespace forms {

void SetFormsLog(std::function<void(const std::string&)> writeLine);
void FormsLog(const std::string& line);

}  // namespace forms
