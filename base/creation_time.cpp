/*
 * Returns a path's birth time from statx in nanoseconds since 1970, falling back to modification
 * time when no birth time is reported.
 */
#include "base/creation_time.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace os {

bool CreationTimeNs(const std::string& path, int64_t& unixNanoseconds) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return false;
    const struct statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    unixNanoseconds = static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    return true;
}

}  // namespace os
