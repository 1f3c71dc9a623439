#pragma once
// Name masks and sorted folder listings as the station's programs expect them from the file system
// they were first written for: names come back sorted ignoring letter case, and file masks ("*.zip",
// "User_Notables_*.txt", "FF_*.bin") match ignoring case.
#include <string>
#include <vector>

namespace os {

// True when the name matches the mask: '*' stands for any run of characters (none included),
// '?' for exactly one, anything else for itself ignoring ASCII letter case. "*.*" matches every
// name, with or without a dot.
bool MaskMatches(const std::string& name, const std::string& mask);

enum class EntryKind { Files, Folders, Any };

// Bare names of the entries of the folder that match the mask, sorted ignoring case. "Files"
// are regular files (a link to one counts), "Folders" folders. A missing or unreadable folder
// gives an empty list.
std::vector<std::string> ListNames(const std::string& folder, const std::string& mask,
                                   EntryKind kind = EntryKind::Files);

// Sorts names ignoring case (names equal but for case keep a fixed order).
void SortIgnoringCase(std::vector<std::string>& names);

}  // namespace os
