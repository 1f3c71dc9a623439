#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "lib/station/log.h"
#include "base/listing.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"

namespace scheduler {
namespace {

// True when both paths name one file (the same device and inode), whatever their spelling.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

void DeleteOldLogs(const std::string& folder, int days) {
    long double limit = NowUnixSeconds() - days * 86400.0L;
    // The log being written is never old, whatever its file time says against the clock.
    const std::string running = station::LogFileName();
    for (const os::FolderEntry& entry : os::ListFolder(folder, "*.log", os::ListWhat::Files)) {
        std::string path = folder + entry.name;
        int64_t modified = 0;
        if (!os::ModificationTime(path, modified) || modified >= limit) continue;
        if (!running.empty() && SameFile(path, os::PathIgnoringCase(running))) continue;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace scheduler
