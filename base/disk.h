#pragma once
// Free disk space of the file system that holds a folder.
//
// ORVI_FREE_DISK_BYTES, when set, replaces the measured free bytes, so that tests can run a
// capture into a "full" disk; SetFreeDiskOverride does the same from within a program.
#include <cstdint>
#include <optional>
#include <string>

namespace os {

struct DiskSpace {
    int64_t bytesPerBlock = 0;
    int64_t freeBlocks = 0;   // available to an unprivileged program
    int64_t totalBlocks = 0;
    int64_t FreeBytes() const { return bytesPerBlock * freeBlocks; }
};

// False when the folder's file system cannot be asked.
bool FreeDiskSpace(const std::string& folder, DiskSpace* space);

void SetFreeDiskOverride(std::optional<int64_t> freeBytes);

}  // namespace os
