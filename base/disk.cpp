/*
 * Reports free and total space of a folder's file system, unless a forced free-byte count from the
 * program or environment replaces it.
 */
#include "base/disk.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <mutex>

#include "base/env_number.h"

namespace os {
namespace {

std::mutex overrideLock;
std::optional<int64_t> freeOverride;

// A value set in the program wins; the environment is read again on every call.
std::optional<int64_t> Override() {
    {
        std::lock_guard<std::mutex> guard(overrideLock);
        if (freeOverride) return freeOverride;
    }
    return EnvInteger("ORVI_FREE_DISK_BYTES");
}

}  // namespace

void SetFreeDiskOverride(std::optional<int64_t> freeBytes) {
    std::lock_guard<std::mutex> guard(overrideLock);
    freeOverride = freeBytes;
}

bool FreeDiskSpace(const std::string& folder, DiskSpace* space) {
    if (auto forced = Override()) {
        // One byte per block makes FreeBytes equal the forced count, reported as both free and
        // total.
        space->bytesPerBlock = 1;
        space->freeBlocks = *forced;
        space->totalBlocks = *forced;
        return true;
    }
    struct statvfs info{};
    if (statvfs(folder.c_str(), &info) != 0) return false;
    space->bytesPerBlock = static_cast<int64_t>(info.f_frsize);
    space->freeBlocks = static_cast<int64_t>(info.f_bavail);
    space->totalBlocks = static_cast<int64_t>(info.f_blocks);
    return true;
}

}  // namespace os
