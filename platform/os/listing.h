#pragma once
// Folder listings as the station's programs expect them: the names of a folder's files that
// match a mask, sorted by name with letter case ignored, as the file system the stations first
// ran on returned them. A program's choice of "the first" or "the last" file then depends only
// on the names in the folder, never on the order a directory read happens to give.
#include <string>
#include <vector>

namespace os {

// True when the name matches the mask: '*' stands for any run of characters (also none), '?'
// for exactly one; every other character matches itself with letter case ignored.
bool MatchesMask(const std::string& name, const std::string& mask);

// Name order of the listings: compared character by character with letters in upper case (as
// that file system compared them); names equal but for case are ordered by their bytes.
bool NameLessIgnoringCase(const std::string& a, const std::string& b);

// The bare names of the regular files (and links to them) in folder that match mask, in name
// order. Empty, with the reason in *error, when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask,
                                   std::string* error = nullptr);

}  // namespace os
