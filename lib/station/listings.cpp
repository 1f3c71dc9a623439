/*
 * File-system helpers for the station's folders: listing files or subfolders by mask, counting
 * them, finding the newest file or a named one, deleting by mask and checking a text file for
 * content. Most of them build the folder path with FolderOnDisk and then list through
 * os::ListFolder. FolderOnDisk treats an empty folder as the current one, passes the path through
 * AppendBackslash and resolves it with os::PathIgnoringCase.
 */
#include "lib/station/listings.h"

#include <filesystem>
#include <system_error>
#include <tuple>

#include "common/text/path_utils.h"
#include "lib/station/text_keys.h"
#include "base/listing.h"
#include "base/local_time.h"

using common::text::AppendBackslash;
using common::text::SplitPathName;

namespace station {
namespace {

// The folder as it stands on disk, ending with '/'.
std::string FolderOnDisk(const std::string& folder) {
    std::string path = os::PathIgnoringCase(AddTrailingBackslash(folder.empty() ? "./" : folder));
    return path;
}

// The modification time as the two-second local date-time form of the original file system.
std::tuple<int, int, int, int, int, int> TwoSecondLocalTime(int64_t unixSeconds) {
    os::LocalTime t = os::LocalTimeFromUnixMilliseconds(unixSeconds * 1000);
    // Seconds are halved, so times in the same two-second step compare equal: 10:00:04 and
    // 10:00:05 both give 2. The tuple compares year first and second last.
    return {t.year, t.month, t.day, t.hour, t.minute, t.second / 2};
}

}  // namespace

std::string AddTrailingBackslash(const std::string& path) {
    std::string result = path;
    AppendBackslash(result);
    return result;
}

void ListFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask) {
    std::string where = FolderOnDisk(folder);
    for (const os::FolderEntry& entry : os::ListFolder(where, mask, os::ListWhat::Files)) {
        // Entries are listed with their full path; AddFileNames and ListSubfolders give bare
        // names.
        list.push_back(where + entry.name);
    }
}

void AddFileNames(const std::string& folder, const std::string& mask, std::vector<std::string>& list) {
    std::string pattern = folder + mask;
    std::string where, namePattern;
    // The folder is joined to the mask as given, without FolderOnDisk, so it needs its own
    // trailing separator, and an empty folder part lists ".".
    SplitPathName(pattern, where, namePattern);
    for (const os::FolderEntry& entry : os::ListFolder(where.empty() ? "." : where, namePattern, os::ListWhat::Files)) {
        list.push_back(entry.name);
    }
}

void ListSubfolders(const std::string& folder, std::vector<std::string>& list) {
    for (const os::FolderEntry& entry : os::ListFolder(FolderOnDisk(folder), "*", os::ListWhat::Folders)) {
        list.push_back(entry.name);
    }
}

int CountBinFiles(const std::string& folder) {
    return static_cast<int>(os::ListFolder(FolderOnDisk(folder), "*.bin", os::ListWhat::Files).size());
}

int CountArchivedFilesInFolder(const std::string& folder) {
    return static_cast<int>(os::ListFolder(FolderOnDisk(folder), "*.*", os::ListWhat::Files).size());
}

bool DirectoryIsEmpty(const std::string& folder) {
    std::error_code ec;
    std::string where = FolderOnDisk(folder);
    // A missing path or one that is not a folder gives false, and so does an error from is_empty.
    if (!std::filesystem::is_directory(where, ec)) return false;
    return std::filesystem::is_empty(where, ec) && !ec;
}

void NewestFile(const std::string& folder, const std::string& mask, std::string& name) {
    name.clear();
    std::string where = FolderOnDisk(folder);
    bool any = false;
    std::tuple<int, int, int, int, int, int> newest{};
    for (const os::FolderEntry& entry : os::ListFolder(where, mask, os::ListWhat::Everything)) {
        int64_t seconds = 0;
        // An entry whose time cannot be read is skipped, and name stays empty when none is left.
        if (!os::ModificationTime(where + entry.name, seconds)) continue;
        auto stamp = TwoSecondLocalTime(seconds);
        // Strictly greater keeps the first listed of equal stamps.
        if (!any || stamp > newest) {
            any = true;
            newest = stamp;
            name = entry.name;
        }
    }
}

void FindFileRecursive(const std::string& folder, const std::string& name, bool recurse, std::string& result) {
    result.clear();
    std::string where = FolderOnDisk(folder);
    std::vector<os::FolderEntry> found = os::ListFolder(where, name, os::ListWhat::Everything);
    // A match in this folder wins before any subfolder is searched; the search goes depth-first
    // and stops at the first find.
    if (!found.empty()) {
        result = where + found.front().name;
        return;
    }
    if (!recurse) return;
    for (const os::FolderEntry& sub : os::ListFolder(where, "*", os::ListWhat::Folders)) {
        FindFileRecursive(where + sub.name, name, true, result);
        if (!result.empty()) return;
    }
}

void DeleteFilesByMask(const std::string& folder, const std::string& mask) {
    std::string where = FolderOnDisk(folder);
    for (const os::FolderEntry& entry : os::ListFolder(where, mask, os::ListWhat::Files)) {
        std::error_code ec;
        // Each removal's error is ignored, so one file that cannot be deleted does not stop the
        // rest.
        std::filesystem::remove(where + entry.name, ec);
    }
}

bool FileHasText(const std::string& file) {
    for (const std::string& line : ReadTextLines(file)) {
        // An empty file, or one holding only empty lines, gives false.
        if (!line.empty()) return true;
    }
    return false;
}

}  // namespace station
