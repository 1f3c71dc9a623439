#pragma once
// Folder listings as the station's original file system returned them: sorted by name ignoring
// case, with masks matched ignoring case. A folder named with another spelling of an existing
// folder ("Logs" for "logs") is found ignoring case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// True when the name matches the mask, ignoring ASCII case: '*' stands for any run of
// characters (also none), '?' for exactly one; "*.*" is "*" (every name, with a dot or not).
bool MatchesMask(std::string_view name, std::string_view mask);

// Orders names as the listings do: ignoring ASCII case, then by the exact bytes.
bool NameLessIgnoringCase(std::string_view a, std::string_view b);

// The path as it stands on disk: every part that does not exist as written is looked up
// ignoring case in its parent folder (the first such entry in listing order). Parts that exist
// in no spelling stay as written. A trailing '/' is kept.
std::string PathIgnoringCase(const std::string& path);

struct FolderEntry {
    std::string name;       // bare name
    bool isFolder = false;  // a folder (or a link to one)
};

enum class ListWhat { Files, Folders, Everything };

// The entries of the folder (found ignoring case) whose names match the mask, without "." and
// "..", sorted by name ignoring case. "Files" are entries that are not folders. A folder that
// does not exist or cannot be read gives an empty list.
std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view mask, ListWhat what);
// The bare names of the files of ListFolder(folder, mask, Files), in its order.
std::vector<std::string> FileNames(const std::string& folder, std::string_view mask);

// Modification time of a file or folder in seconds since 1970 (UT); false when it cannot be read.
bool ModificationTime(const std::string& path, int64_t& unixSeconds);

}  // namespace os
