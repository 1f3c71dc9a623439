#pragma once
// What a recorded program leaves behind, for the stand-ins that must write files (a CAL file,
// a log line, a copy of its input): ORVI_RECORDER_<name>_DO holds one action per line,
// its fields separated by tabs, done in order before the program exits:
//   write <tab> path <tab> text      the file made anew with the text
//   append <tab> path <tab> text     the text added at the end of the file (made when missing)
//   copy <tab> from <tab> to         the file copied (replacing)
//   mkdir <tab> path                 the folder and its parents made
//   age <tab> path <tab> seconds     the file's modification time set that much earlier
// In a text, the two characters "\n" stand for CR LF.
#include <string>

namespace recorder {

// Does the actions of the program's setting; a failed action is reported on stderr.
void DoEffects(const std::string& programName);

}  // namespace recorder
