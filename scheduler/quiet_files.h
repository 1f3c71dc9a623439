#pragma once
// The scheduler's own file routines: quiet copies and moves by mask (no questions, existing
// files replaced), the wildcard existence test, deletion by pattern and the newest subfolder.
// Sources may end in a mask ("<folder>/*.txt"); masks match ignoring case, as on the station's
// original file system.
#include <functional>
#include <string>

namespace scheduler {

// Logs "-----------CopyFiles---------", "Source : " + source and "Target: " + target, then
// copies the file or folder, or every entry matching the source's mask, into the target
// folder (made when missing), replacing what is there. Nothing to copy is no failure. A copy
// that fails leaves no partial file, is logged ("Copy failed : " + why) and makes the result
// false, with the first failure in *failure.
bool SchedulerCopyFiles(const std::string& source, const std::string& target, std::string* failure = nullptr);

// Moves the file or folder, or every entry matching the source's mask, into the target folder
// (made when missing), replacing files of the same name and merging folders.
void MoveFilesQuiet(const std::string& source, const std::string& target);

// Copies a folder: into the target when the target is an existing folder, else to the target
// path itself. True when all of it was copied.
bool CopyFolderQuiet(const std::string& source, const std::string& target);

// Logs "-----fileExistWildcard----", then "result:" and True or False: whether anything
// matches the path (a mask allowed in its last part).
bool fileExistWildcard(const std::string& path);

// Logs "-----DeleteFilesMatchingPattern----" and folder + "/" + pattern; when anything matches,
// deletes the folder's files (not its subfolders' files) that match the pattern.
void DeleteFilesMatchingPattern(const std::string& folder, const std::string& pattern);

// result := the folder part of pathWithMask followed by the name of the subfolder matching the
// mask with the latest creation time (the first listed of equal times); empty when none.
// Subfolders that `skip` (given their path) turns down are passed over.
void NewestSubfolder(const std::string& pathWithMask, std::string& result,
                     const std::function<bool(const std::string& path)>& skip = nullptr);

}  // namespace scheduler
