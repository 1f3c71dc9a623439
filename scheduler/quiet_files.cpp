/*
 * Scheduler file helpers that copy, move, test, delete and find the newest subfolder by a path
 * whose last part may be a wildcard mask. Each path is split into folder and last part; a last
 * part with * or ? is matched through the folder listing, otherwise the path names one entry,
 * taken only when it exists. Copy failures are logged, while move and delete errors are dropped.
 */
#include "scheduler/quiet_files.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/text/path_utils.h"
#include "lib/station/log.h"
#include "base/creation_time.h"
#include "base/listing.h"
#include "scheduler/shell_items.h"

using common::text::AppendBackslash;
using common::text::SplitPathName;

namespace fs = std::filesystem;

namespace scheduler {
namespace {

struct Split {
    std::string folder;  // with its '/' (empty: the current folder)
    std::string mask;
};

Split SplitMask(const std::string& path) {
    Split s;
    SplitPathName(path, s.folder, s.mask);
    AppendBackslash(s.folder);
    return s;
}

// The entries a source names: itself, or the matches of the mask in its last part.
std::vector<std::string> Matches(const std::string& source, os::ListWhat what) {
    Split s = SplitMask(source);
    std::vector<std::string> found;
    if (s.mask.find_first_of("*?") == std::string::npos) {
        std::error_code ec;
        if (fs::exists(source, ec)) found.push_back(source);
        return found;
    }
    for (const os::FolderEntry& e : os::ListFolder(s.folder, s.mask, what)) found.push_back(s.folder + e.name);
    return found;
}

std::string IntoFolder(std::string target) {
    AppendBackslash(target);
    return target;
}

}  // namespace

// Every match is tried even after one fails; failure receives only the first error's text, and a
// source with no matches returns true.
bool SchedulerCopyFiles(const std::string& source, const std::string& target, std::string* failure) {
    station::WriteLogLine("-----------CopyFiles---------");
    station::WriteLogLine("Source : " + source);
    station::WriteLogLine("Target: " + target);
    bool copied = true;
    for (const std::string& from : Matches(source, os::ListWhat::Everything)) {
        try {
            ShellCopyItem(from, IntoFolder(target));
        } catch (const std::exception& e) {
            station::WriteLogLine(std::string("Copy failed : ") + e.what());
            if (copied && failure != nullptr) *failure = e.what();
            copied = false;
        }
    }
    return copied;
}

void MoveFilesQuiet(const std::string& source, const std::string& target) {
    // Each move's error is swallowed and the next match is still moved.
    for (const std::string& from : Matches(source, os::ListWhat::Everything)) {
        try {
            ShellMoveItem(from, IntoFolder(target));
        } catch (const std::exception&) {
        }
    }
}

bool CopyFolderQuiet(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    try {
        std::string to = target;
        while (to.size() > 1 && (to.back() == '/' || to.back() == '\\')) to.pop_back();
        return fs::is_directory(to, ec) ? ShellCopyItem(source, IntoFolder(to)) : ShellCopyItem(source, to);
    } catch (const std::exception&) {
        return false;
    }
}

bool fileExistWildcard(const std::string& path) {
    station::WriteLogLine("-----fileExistWildcard----");
    bool found = !Matches(path, os::ListWhat::Everything).empty();
    station::WriteLogLine(std::string("result:") + (found ? "True" : "False"));
    return found;
}

void DeleteFilesMatchingPattern(const std::string& folder, const std::string& pattern) {
    station::WriteLogLine("-----DeleteFilesMatchingPattern----");
    std::string where = IntoFolder(folder);
    station::WriteLogLine(where + pattern);
    if (!fileExistWildcard(where + pattern)) return;
    // Only files are listed, so a folder matching the pattern stays, and removal errors are
    // ignored.
    for (const os::FolderEntry& e : os::ListFolder(where, pattern, os::ListWhat::Files)) {
        std::error_code ignored;
        fs::remove(where + e.name, ignored);
    }
}

void NewestSubfolder(const std::string& pathWithMask, std::string& result,
                     const std::function<bool(const std::string& path)>& skip) {
    result.clear();
    Split s = SplitMask(pathWithMask);
    int64_t newest = 0;
    for (const os::FolderEntry& e : os::ListFolder(s.folder, s.mask, os::ListWhat::Folders)) {
        if (skip && skip(s.folder + e.name)) continue;
        int64_t made = 0;
        // A folder whose creation time cannot be read is passed over.
        if (!os::CreationTimeNs(s.folder + e.name, made)) continue;
        // The strict comparison keeps the earlier entry on a tie: times 5, 9, 9 give the first 9;
        // with no folder left, result stays empty.
        if (result.empty() || made > newest) {
            newest = made;
            result = s.folder + e.name;
        }
    }
}

}  // namespace scheduler
