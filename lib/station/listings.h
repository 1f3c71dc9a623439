#pragma once
// Folder listings and counts of the window programs. Listings come back sorted by name
// ignoring case and masks match ignoring case ("*.*" is every name, '?' one character), as the
// station's original file system returned them; a folder named in another spelling of an
// existing one ("Logs" for "logs") is found. A "file" is an entry that is not a folder.
#include <string>
#include <vector>

namespace station {

// Appends to the list the full path (folder, '/' when missing, name) of every file of the
// folder that matches the mask.
void ListFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask);

// Appends the bare name of every file matching folder + mask, joined as given (no '/' is put
// between them: "<folder>/FF_" + "*.bin" lists FF files of that folder).
void AddFileNames(const std::string& folder, const std::string& mask, std::vector<std::string>& list);

// Appends the names of the folder's subfolders.
void ListSubfolders(const std::string& folder, std::vector<std::string>& list);

// The number of "*.bin" files of the folder.
int CountBinFiles(const std::string& folder);

// The number of files of the folder ("*.*"); 0 when the folder does not exist.
int CountArchivedFilesInFolder(const std::string& folder);

// True when the folder exists and holds nothing; a missing folder gives false.
bool DirectoryIsEmpty(const std::string& folder);

// name := the bare name of the entry (files and folders) matching the mask with the latest
// modification time, compared as local times to two seconds; the first listed of equal times
// wins. Empty when nothing matches.
void NewestFile(const std::string& folder, const std::string& mask, std::string& name);

// result := folder ('/' added) + the name of the first entry matching `name` there; otherwise,
// when recurse is true, the first result found in the subfolders, in listing order, depth
// first. Empty when none.
void FindFileRecursive(const std::string& folder, const std::string& name, bool recurse, std::string& result);

// Deletes the folder's files (not its subfolders' files) that match the mask.
void DeleteFilesByMask(const std::string& folder, const std::string& mask);

// True when at least one line of the text file is not empty. Throws std::runtime_error naming
// the file when it cannot be read.
bool FileHasText(const std::string& file);

// The path with '/' appended unless it already ends with a separator ('\' becomes '/'); an
// empty path (the current folder) stays empty.
std::string AddTrailingBackslash(const std::string& path);

}  // namespace station
