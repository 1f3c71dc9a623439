#pragma once
// platesky's copy of a detection file: the file's name with "C" before its extension
// ("FTPdetectinfo_000101000104_2026_06_21_22_01_50C.txt"), beside it. The window programs put the
// copy in the place of the night's file once platesky has ended; a copy found otherwise was left
// by a run cut short. A night's own detection files (the capture's merged file, the batch
// detector's) end in the session's time, a digit, so a name that ends in "C.txt" is a copy and
// never a night's detection file.
#include <string>

namespace common::detections {

// The copy's path: the path with its file name's extension replaced by "C.txt" ("x.txt" ->
// "xC.txt"). Only the file name is looked at, so a '.' in a folder name is no extension; a name
// without one gets "C.txt" appended.
std::string AppliedCopyPath(const std::string& path);

// True when the file name (no folder) is that of a copy: "C" before a ".txt" (of any case).
bool IsAppliedCopyName(const std::string& name);

// The name of the file a copy was made from (the copy's name less its "C"); empty when the name
// is no copy's.
std::string AppliedCopySource(const std::string& name);

}  // namespace common::detections
