#pragma once
// The names of platesky's output: the detection file with "C" before its extension, and the
// temporary name the copy is written under until it is complete.
#include <string>

namespace platesky {

// The input path with its file name's extension replaced by "C.txt" ("x.txt" -> "xC.txt").
// Only the file name is looked at, so a '.' in a folder name is no extension; a name without
// one gets "C.txt" appended.
std::string AppliedFileName(const std::string& inputPath);

// Where the copy is written until it is complete: beside the final name (same folder, so the
// last step is a rename) and under a name the window programs' "FTPdetectinfo_*.txt" listings
// and their "C.txt" test never take for a detection file.
std::string PartialFileName(const std::string& appliedPath);

}  // namespace platesky
