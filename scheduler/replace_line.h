#pragma once
// Rewrites the first line of a text file that holds a text, in place and safely: the new
// content goes to a ".new" file beside it, which then takes the original's name in one rename.
// A failure at any point leaves the original as it was and no ".new" file behind, so the
// night's detection file is never lost half-way.
#include <string>

namespace scheduler {

// The first line that contains text (letter case ignored) gets every occurrence of text
// replaced by replacement (letter case ignored); every other line is copied unchanged. Lines
// are written with CR LF. False, with the reason in *error, when the file cannot be read, the
// ".new" file cannot be written, or it cannot replace the original.
bool ReplaceLineInFile(const std::string& file, const std::string& text,
                       const std::string& replacement, std::string* error = nullptr);

// The file name with its extension replaced by ".new" (appended when it has none).
std::string NewFileName(const std::string& file);

}  // namespace scheduler
