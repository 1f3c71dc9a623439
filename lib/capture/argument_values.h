#pragma once
// What a capture program takes as the value of an argument, given on the command line or
// answered at a prompt, and how it refuses one. A word that is not wholly a number (a typo, an
// option such as "--frobnicate", "nan", "inf") is never read as 0: 0 would mean something (a
// duration of 0 waits for ENTER), so the program would start a night nobody asked for. A
// refusal names the value and the word as the operator typed it:
//   " ERROR ===> the duration \"nan\" is not a number\n"
#include <string>

namespace capture {

// The longest planned capture, in hours, and the deepest sun elevation, in degrees: a duration
// (hours when positive, 0 for ENTER and a day, a sun elevation when negative) outside them means
// nothing.
inline constexpr double kLongestDurationHours = 24.0;
inline constexpr double kDeepestSunElevationDeg = -90.0;

// The whole word, blanks around it aside, as a decimal integer of int range; false when it is
// not wholly one ("1x", "l", "nan", "").
bool WholeInteger(const std::string& word, int* value);

// The whole word, blanks around it aside, as a finite real; false when it is not wholly one
// ("16x", "nan", "inf", "").
bool WholeReal(const std::string& word, double* value);

// The whole word as WholeInteger takes it; false with the refusal naming `what` ("the archive
// flag") in *refusal.
bool TakeInteger(const std::string& word, const std::string& what, int* value, std::string* refusal);

// The whole word as a finite duration of kDeepestSunElevationDeg..kLongestDurationHours; false
// with the refusal in *refusal.
bool TakeDuration(const std::string& word, double* value, std::string* refusal);

}  // namespace capture
