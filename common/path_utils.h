#pragma once
// Splitting a path into folder and name, and making a folder string end with its separator.
//
// Paths here use '/'. A '\' is taken as a separator too, so that a path copied from a file made
// on Windows still splits where its author meant.
#include <string>

// folder := the path up to, not including, its last separator; name := the rest after it.
// A path without a separator has an empty folder (the current one) and is all name.
void SplitPathName(const std::string& path, std::string& folder, std::string& name);

// Appends '/' unless the path already ends with a separator ('\' is replaced by '/').
// An empty path stays empty: it means the current folder, and "/" would be the root.
void AppendBackslash(std::string& path);
