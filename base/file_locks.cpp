#include "base/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
