/*
 * Records the size and last-write time of each detection file in a folder, keyed by file name, and
 * compares two such records. A snapshot taken before a program runs and one taken after are passed
 * to ChangedSince, which returns only the new or altered files; subset files and applied copies
 * are never recorded.
 */
#include "scheduler/night_files.h"

#include "base/listing.h"
#include "common/detections/applied_copy.h"

namespace fs = std::filesystem;

namespace scheduler {

FileStamp StampOf(const std::string& path) {
    std::error_code ec;
    FileStamp stamp;
    stamp.size = fs::file_size(path, ec);
    // A file whose size cannot be read gets the zero stamp instead of an error, so two unreadable
    // files compare equal.
    if (ec) return {};
    stamp.changed = fs::last_write_time(path, ec);
    return stamp;
}

std::map<std::string, FileStamp> NightFilesIn(const std::string& folder) {
    std::map<std::string, FileStamp> files;
    for (const os::FolderEntry& entry : os::ListFolder(folder, "FTPdetectinfo_*.txt", os::ListWhat::Files)) {
        const bool subset = entry.name.find("Subset") != std::string::npos;
        if (subset || common::detections::IsAppliedCopyName(entry.name)) continue;
        files[entry.name] = StampOf(folder + entry.name);
    }
    return files;
}

std::map<std::string, FileStamp> ChangedSince(const std::map<std::string, FileStamp>& before,
                                              const std::map<std::string, FileStamp>& now) {
    std::map<std::string, FileStamp> changed;
    for (const auto& [name, stamp] : now) {
        const auto was = before.find(name);
        // Only names in `now` are looked at, so a file that has vanished since `before` is not
        // reported.
        if (was == before.end() || !(was->second == stamp)) changed[name] = stamp;
    }
    return changed;
}

}  // namespace scheduler
