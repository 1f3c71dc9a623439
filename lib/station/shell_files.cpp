#include "lib/station/shell_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/text/path_utils.h"
#include "lib/station/log.h"
#include "base/files.h"
#include "base/listing.h"

using common::text::SplitPathName;

namespace fs = std::filesystem;

namespace station {
namespace {

// The entries a source names: the file or folder itself, or the matches of its last part.
std::vector<fs::path> Sources(const std::string& source) {
    std::string folder, name;
    SplitPathName(source, folder, name);
    std::vector<fs::path> found;
    std::string where = os::PathIgnoringCase(folder.empty() ? std::string(".") : folder);
    if (name.find_first_of("*?") == std::string::npos) {
        std::string path = os::PathIgnoringCase(source);
        std::error_code ec;
        if (fs::exists(path, ec)) found.emplace_back(path);
        return found;
    }
    for (const os::FolderEntry& entry : os::ListFolder(where, name, os::ListWhat::Everything)) {
        found.push_back(fs::path(where) / entry.name);
    }
    return found;
}

// Copies a file, link or folder tree to `to` (not there yet) entry by entry: files by
// os::CopyFile, which checks every write, the flush and the close. False with the reason at the
// first entry that fails.
bool CopyTree(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(from, ec);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, ec);
    } else if (fs::is_regular_file(status)) {
        return os::CopyFile(from.string(), to.string(), &why);
    } else if (fs::is_directory(status)) {
        if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            if (!CopyTree(it->path(), to / it->path().filename(), why)) return false;
        }
    } else {
        why = from.string() + " is no file or folder";
        return false;
    }
    if (ec) why = from.string() + " : " + ec.message();
    return !ec;
}

// True when `copy` holds every entry of `original` with the same kind, and every file with the
// same size; otherwise false with what differs.
bool SameTree(const fs::path& original, const fs::path& copy, std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(original, ec);
    const fs::file_status copied = fs::symlink_status(copy, ec);
    if (status.type() != copied.type()) {
        why = "the copy " + copy.string() + " is missing or of another kind";
        return false;
    }
    if (fs::is_regular_file(status)) {
        std::error_code copyEc;
        const uintmax_t size = fs::file_size(original, ec), copySize = fs::file_size(copy, copyEc);
        if (!ec && !copyEc && size == copySize) return true;
        why = "the copy " + copy.string() + " is not as long as " + original.string();
        return false;
    }
    if (!fs::is_directory(status)) return true;
    for (fs::directory_iterator it(original, ec), end; !ec && it != end; it.increment(ec)) {
        if (!SameTree(it->path(), copy / it->path().filename(), why)) return false;
    }
    if (ec) why = original.string() + " : " + ec.message();
    return !ec;
}

// Copies `from` to `to` (not there yet) whole or not at all: under a hidden temporary name
// beside `to`, so on its file system, then checked against the source and renamed to `to`.
// On failure what was copied is removed and false comes back with the reason.
bool CopyWhole(const fs::path& from, const fs::path& to, std::string& why) {
    const fs::path partial = to.parent_path() / ("." + to.filename().string() + ".moving");
    std::error_code ec;
    fs::remove_all(partial, ec);  // a copy an interrupted move left behind
    bool whole = CopyTree(from, partial, why) && SameTree(from, partial, why);
    if (whole) {
        fs::rename(partial, to, ec);
        if (ec) why = "cannot rename " + partial.string() + " to " + to.string() + " : " + ec.message();
        whole = !ec;
    }
    if (!whole) fs::remove_all(partial, ec);
    return whole;
}

// Moves a file or folder to a path that does not exist yet: a rename, or across file systems a
// whole copy (CopyWhole) and then the removal of the source. A move that fails leaves the source
// as it was and nothing at the target; false with the reason.
bool MoveTo(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        why = "cannot move " + from.string() + " to " + to.string() + " : " + ec.message();
        return false;
    }
    if (!CopyWhole(from, to, why)) return false;
    fs::remove_all(from, ec);
    // The copy is whole at the target: what could not be removed stays as a copy, never lost.
    if (ec) WriteLogLine("Moved " + from.string() + " to " + to.string() + ", but the source could not be removed : " +
                         ec.message());
    return true;
}

// Moves the content of `from` into the existing folder `to`, merging folders and replacing
// files of the same name; removes `from` when all of it moved.
bool Merge(const fs::path& from, const fs::path& to) {
    bool all = true;
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path target = to / it->path().filename();
        std::error_code step;
        if (it->is_directory(step) && fs::is_directory(target, step)) {
            all = Merge(it->path(), target) && all;
        } else {
            if (fs::exists(target, step) && !fs::is_directory(target, step)) fs::remove(target, step);
            std::string why;
            all = MoveTo(it->path(), target, why) && all;
        }
    }
    if (ec) return false;
    if (all) fs::remove(from, ec);
    return all && !ec;
}

// Copies a file into the folder under its own name, or a folder with everything in it; false,
// with the failed file and the reason logged, at the first copy that fails.
bool CopyEntry(const fs::path& from, const fs::path& folder) {
    const fs::path to = folder / from.filename();
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        std::string why;
        if (os::CopyFile(from.string(), to.string(), &why)) return true;
        WriteLogLine("CopyFiles failed : " + from.string() + " : " + why);
        return false;
    }
    fs::create_directories(to, ec);
    if (!fs::is_directory(to, ec)) {
        WriteLogLine("CopyFiles failed : " + from.string() + " : cannot make the folder " + to.string());
        return false;
    }
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!CopyEntry(it->path(), to)) return false;
    }
    if (ec) WriteLogLine("CopyFiles failed : " + from.string() + " : " + ec.message());
    return !ec;
}

}  // namespace

CopyOutcome CopyFiles(const std::string& source, const std::string& target) {
    WriteLogLine("CopyFiles source : " + source);
    WriteLogLine("CopyFiles Target : " + target);
    std::vector<fs::path> sources = Sources(source);
    if (sources.empty()) {
        WriteLogLine("CopyFiles failed : " + source + " : no such file");
        return CopyOutcome::NothingMatched;
    }
    std::error_code ec;
    fs::path folder = os::PathIgnoringCase(target);
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        WriteLogLine("CopyFiles failed : " + source + " : cannot make the folder " + target);
        return CopyOutcome::Failed;
    }
    for (const fs::path& from : sources) {
        if (!CopyEntry(from, folder)) return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
}

bool MoveFolder(const std::string& source, const std::string& target) {
    std::error_code ec;
    fs::path from = os::PathIgnoringCase(source);
    if (!from.empty() && from.filename().empty()) from = from.parent_path();
    if (!fs::exists(from, ec)) return false;
    fs::path to = os::PathIgnoringCase(target);
    if (!to.empty() && to.filename().empty()) to = to.parent_path();
    std::string why;
    if (!fs::exists(to, ec)) {
        if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
        return MoveTo(from, to, why);
    }
    if (!fs::is_directory(to, ec)) return false;
    // A folder of the same name in another spelling ("Logs" into a folder holding "logs") is
    // the same folder.
    fs::path inside = os::PathIgnoringCase((to / from.filename()).string());
    if (fs::equivalent(from, to, ec)) return false;
    if (!fs::exists(inside, ec)) return MoveTo(from, inside, why);
    if (!fs::is_directory(inside, ec) || !fs::is_directory(from, ec)) return false;
    return Merge(from, inside);
}

bool MoveFolderWhole(const std::string& source, const std::string& target, std::string* error) {
    std::error_code ec;
    fs::path from = os::PathIgnoringCase(source);
    if (!from.empty() && from.filename().empty()) from = from.parent_path();
    fs::path to = os::PathIgnoringCase(target);
    if (!to.empty() && to.filename().empty()) to = to.parent_path();
    std::string why;
    if (!fs::is_directory(fs::symlink_status(from, ec))) {
        why = "there is no folder " + from.string();
    } else if (fs::exists(fs::symlink_status(to, ec)) &&
               !(fs::is_directory(fs::symlink_status(to, ec)) && fs::is_empty(to, ec) && fs::remove(to, ec))) {
        why = to.string() + " is there already";
    } else {
        if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
        if (MoveTo(from, to, why)) return true;
    }
    if (error != nullptr) *error = why;
    return false;
}

int MoveFiles(const std::string& source, const std::string& target) {
    const MoveFilesResult result = MoveFilesUnlogged(source, target);
    LogMoveFiles(result);
    return result.code;
}

MoveFilesResult MoveFilesUnlogged(const std::string& source, const std::string& target) {
    MoveFilesResult result;
    std::vector<fs::path> sources = Sources(source);
    std::error_code ec;
    fs::path folder = os::PathIgnoringCase(target);
    if (sources.empty()) {
        result.code = 2;
    } else if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) {
        result.lines.push_back("MoveFiles failed : " + target + " : cannot make the folder");
        result.code = 1;
    } else {
        for (const fs::path& from : sources) {
            std::string why;
            if (RenameNoReplace(from.string(), (folder / from.filename()).string(), &why)) continue;
            result.lines.push_back("MoveFiles failed : " + from.string() + " : " + why);
            if (result.code == 0) result.code = fs::exists(folder / from.filename(), ec) ? 80 : 1;
        }
    }
    result.lines.push_back("Result Move Files: " + std::to_string(result.code));
    return result;
}

void LogMoveFiles(const MoveFilesResult& result) {
    for (const std::string& line : result.lines) WriteLogLine(line);
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
    std::string why;
    if (os::RenameFileNoReplace(from, to, &why)) return true;
    const int failure = errno;
    std::error_code ec;
    if (failure == EXDEV && !fs::exists(to, ec)) {
        // Across file systems: a whole copy, then the source removed.
        if (MoveTo(from, to, why)) return true;
    }
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace station
