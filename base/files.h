#pragma once
// File work without a shell: everything goes through std::filesystem.
#include <cstdint>
#include <string>

namespace os {

// Renames a file; on failure returns false and says why in *error (when given).
bool RenameFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Renames a file only when no file of the new name exists: an existing file is never replaced.
// False, with the reason in *error, when the name is taken (*taken set) or the rename fails.
bool RenameFileNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr,
                         bool* taken = nullptr);

// The folder path ending with '/' (an empty path stays empty).
std::string WithSlash(const std::string& folder);

// Removes a file if it exists; true when it is gone.
bool RemoveFile(const std::string& path);

// True when the path names an existing regular file.
bool FileExists(const std::string& path);

// Size in bytes, or -1 when the file cannot be read.
int64_t FileSize(const std::string& path);

// True when the path names an existing folder.
bool FolderExists(const std::string& path);

// Makes a folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path, std::string* error = nullptr);

// Copies a file, replacing the target. The copy is written under a hidden temporary name in the
// target's folder, every write, the flush to disk and the close are checked, and only a whole
// copy is renamed to the target: on failure (a full disk) the target is left as it was, the
// partial copy is removed, and false comes back with *error naming the file that failed and why.
bool CopyFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Writes the bytes as the whole file at the path, replacing it, the same way: under a hidden
// temporary name, every step checked, renamed only when whole; false with *error naming the file.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The name that a hidden temporary of CopyFile or WriteWholeFile (".<name>.XXXXXX.tmp" beside
// the target) was to take; empty when the folder entry is no such temporary. A program killed
// in the middle of a copy leaves one behind.
std::string UnfinishedCopyTarget(const std::string& entry);

// Moves a file, replacing the target: a rename, or across file systems a CopyFile and the
// source's removal once the copy is whole.
bool MoveFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// The folder of the running program, ending with '/'.
std::string ProgramFolder();

}  // namespace os
