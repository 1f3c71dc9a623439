/*
 * Reads a path's creation time in nanoseconds and turns it into a local date-time number, or 0
 * when it cannot be read.
 */
#include "scheduler/file_times.h"

#include <cstdint>

#include "base/creation_time.h"
#include "scheduler/date_time.h"

namespace scheduler {

long double FileCreationTimeLocal(const std::string& path) {
    int64_t ns = 0;
    if (!os::CreationTimeNs(path, ns)) return 0.0L;
    return LocalDateTimeFromUnix(static_cast<long double>(ns) / 1e9L);
}

}  // namespace scheduler
