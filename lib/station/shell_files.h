#pragma once
// The window programs' file moves and copies, with the outcomes the original shell operations
// had, done with std::filesystem (no shell ever sees a name).
#include <string>
#include <vector>

namespace station {

// What a copy came to: every match copied, nothing there to copy, or a copy that failed.
enum class CopyOutcome { Copied, NothingMatched, Failed };

// Copies a file, or every entry matching a mask in the source's last part (folders with their
// content), into the target folder, made when missing; existing files are replaced. Each file
// is copied by os::CopyFile, so a copy that fails leaves no part of it under the target's name.
// Logs "CopyFiles source : " and "CopyFiles Target : ", and every failure (nothing matches, a
// copy that fails) as "CopyFiles failed : " with the source and the reason. Stops at the first
// copy that fails.
CopyOutcome CopyFiles(const std::string& source, const std::string& target);

// Moves a folder: to the target path when nothing is there (its parents made), or into the
// target when it is an existing folder, merging with a folder of the same name there (files of
// the same name replaced). Across file systems each piece is copied whole under a temporary
// name, checked and renamed before its source is removed, so a piece that cannot move (a full
// disk) stays whole at the source and leaves nothing at the target. True when everything moved.
bool MoveFolder(const std::string& source, const std::string& target);

// Moves a folder to the target path whole or not at all: one rename on one file system; across
// file systems a copy under a temporary name beside the target, checked against the source
// (every entry there, every file as long) and renamed to the target, and only then is the
// source removed. Nothing may be at the target but an empty folder, which it replaces (no
// merge). False, with the reason in *error, when it cannot: the source is then as it was and
// nothing of the copy is left.
bool MoveFolderWhole(const std::string& source, const std::string& target, std::string* error = nullptr);

// Moves a file, or every file matching a mask in the source's last part, into the target
// folder (made when missing). A file whose name the target already holds is not moved: nothing
// is ever replaced. Logs "Result Move Files: " + the result code and returns it: 0 all moved,
// 2 nothing matched, 80 a target name was taken, 1 another failure (each failure also logged).
int MoveFiles(const std::string& source, const std::string& target);

// The moves of MoveFiles with what it would log kept back, for a caller whose log file is among
// the files moved: it logs them (LogMoveFiles) once it writes to the moved log.
struct MoveFilesResult {
    int code = 0;
    std::vector<std::string> lines;  // the failures' lines and "Result Move Files: " + code
};
MoveFilesResult MoveFilesUnlogged(const std::string& source, const std::string& target);
void LogMoveFiles(const MoveFilesResult& result);

// Renames a file or folder unless the new name is taken (os::RenameFileNoReplace), across file
// systems by a copy and remove; false with the reason in *error.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace station
