#pragma once
// Advisory locks that programs of one station take on files and folders, so that programs
// started at the same moment take turns at what they share. A lock ends with the object that
// holds it, or with the process, however it ends (a killed program never leaves one behind).
#include <string>

namespace os {

// An exclusive lock on a folder (or a file), waited for as long as another holder keeps it.
class FolderLock {
public:
    explicit FolderLock(const std::string& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when the path cannot be opened or locked; Error() says why.
    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// An exclusive lock on a lock file (made, empty, when missing), waited for at most a time of
// the suite's clock: a holder that hangs keeps no one waiting for ever.
class FileLock {
public:
    FileLock(const std::string& path, double timeoutClockMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file cannot be made or opened, or another holder kept it past the time;
    // Error() says which.
    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// Marks an open file as in use by this process for as long as the descriptor stays open (a
// shared lock); false when it cannot.
bool MarkInUse(int fd);

// True when some process holds an open file marked in use at the path.
bool FileInUse(const std::string& path);

}  // namespace os
