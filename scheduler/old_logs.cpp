#include <cstdint>
#include <filesystem>

#include "platform/os/listing.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"

namespace scheduler {

void DeleteOldLogs(const std::string& folder, int days) {
    long double limit = NowUnixSeconds() - days * 86400.0L;
    for (const os::FolderEntry& entry : os::ListFolder(folder, "*.log", os::ListWhat::Files)) {
        std::string path = folder + entry.name;
        int64_t modified = 0;
        if (!os::ModificationTime(path, modified) || modified >= limit) continue;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace scheduler
