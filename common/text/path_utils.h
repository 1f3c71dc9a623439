#pragma once
// Splitting a path into folder and name, making a folder string end with its separator, and
// telling a bare file name from a path.
//
// Paths here use '/'. A '\' is taken as a separator too, so that a path copied from a file made
// on Windows still splits where its author meant.
#include <string>

namespace common::text {

// folder := the path up to, not including, its last separator; name := the rest after it.
// A path without a separator has an empty folder (the current one) and is all name.
void SplitPathName(const std::string& path, std::string& folder, std::string& name);

// Appends '/' unless the path already ends with a separator ('\' is replaced by '/').
// An empty path stays empty: it means the current folder, and "/" would be the root.
void AppendBackslash(std::string& path);

// True for a name of a file in some folder, not a path: not empty, not "." or "..", and with no
// '/', '\\' or ':' (a drive on Windows), so that joined to a folder it stays in that folder.
bool IsBareFileName(const std::string& name);

}  // namespace common::text
