#pragma once
// The banner both confirmation programs print at start-up.
#include <string>

namespace confirmation {

constexpr double kVersion = 2.30;

// A blank line, 57 '=', the title line (with "%4.2f" for the version), 57 '=', a blank line.
void PrintBanner(const char* titleFormat);

// The separator printed before each track shown: a newline, a blank, 71 '=', a blank, a newline.
void PrintSeparator();

}  // namespace confirmation
