#pragma once
// The count line a detection file starts with ("Meteor Count = 000002"), read the one way every
// program reads it.
#include <optional>
#include <string>

namespace common::detections {

// What the line starts with, for a search of the line in a file.
inline constexpr const char* kMeteorCountKey = "Meteor Count =";

// The count of the line: "Meteor Count", blanks, "=", blanks and a whole number (what follows
// the number is not read). Nothing when the line does not have that form.
std::optional<int> ParseMeteorCount(const std::string& line);

// The text after the line's first "=" as the window programs show it (" 000002"); the whole
// line when it has no "=".
std::string MeteorCountText(const std::string& line);

// True when the file begins with a count line of a count of 0 or more: a detection file. An
// empty file, or one that begins otherwise (a detector that stopped before its header was
// written, on a full disk say), is none, and is never taken for a night's detections.
bool IsDetectionFile(const std::string& path);

}  // namespace common::detections
