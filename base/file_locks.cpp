#include "base/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/clock.h"

namespace os {

FolderLock::FolderLock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = path + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor ends the lock
}

FileLock::FileLock(const std::string& path, double timeoutClockMs) {
    // O_NOFOLLOW: a link planted under the name is not followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    const double deadline = ClockSeconds() + timeoutClockMs / 1000.0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = path + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        if (ClockSeconds() >= deadline) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", timeoutClockMs / 1000.0);
            error_ = path + ": held by another holder for longer than " + seconds + " s";
            ::close(fd);
            return;
        }
        SleepMs(100.0);
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool MarkInUse(int fd) {
    if (fd < 0) return false;
    // Only FileInUse's momentary probe can be in the way: the wait is a moment at most.
    int result;
    do {
        result = ::flock(fd, LOCK_SH);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FileInUse(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A holder of the shared mark keeps an exclusive lock out.
    bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return inUse;
}

}  // namespace os
