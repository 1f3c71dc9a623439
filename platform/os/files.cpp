#include "platform/os/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        if (error != nullptr) *error = ec.message();
        return false;
    }
    return true;
}

bool RenameFileNoReplace(const std::string& from, const std::string& to, std::string* error, bool* taken) {
    if (taken != nullptr) *taken = false;
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a hard link fails on a taken name as well.
        result = ::link(from.c_str(), to.c_str());
        if (result == 0 && ::unlink(from.c_str()) != 0) {
            int unlinkErrno = errno;
            ::unlink(to.c_str());
            errno = unlinkErrno;
            result = -1;
        }
    }
    if (result == 0) return true;
    if (taken != nullptr) *taken = errno == EEXIST;
    if (error != nullptr) *error = errno == EEXIST ? "a file named " + to + " exists" : std::strerror(errno);
    return false;
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !fs::exists(path, ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool MakeFolders(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (fs::is_directory(path)) return true;
    if (error != nullptr) *error = ec ? ec.message() : "not a folder";
    return false;
}

namespace {

// Writes all of the bytes, going on after a short write; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The copy's bytes go under a hidden name beside the target, so that no listing of the
// target's kind offers a partial file and the rename that completes it stays in one file system.
std::string CopyTemplate(const std::string& to) {
    fs::path target(to);
    fs::path folder = target.parent_path();
    std::string leaf = "." + target.filename().string() + ".XXXXXX.tmp";
    return folder.empty() ? leaf : (folder / leaf).string();
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
    auto fail = [&](const std::string& what, const std::string& file, int code) {
        if (error != nullptr) *error = "cannot " + what + " " + file + ": " + std::strerror(code);
        return false;
    };
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail("read", from, errno);
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(in);
        return fail("copy", from, code);
    }
    std::string temporary = CopyTemplate(to);
    int out = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (out < 0) {
        int code = errno;
        ::close(in);
        return fail("write", to, code);
    }
    // Every step is checked; the partial copy never takes the target's name.
    auto abandon = [&](const std::string& what, const std::string& file, int code) {
        ::close(in);
        if (out >= 0) ::close(out);
        ::unlink(temporary.c_str());
        return fail(what, file, code);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return abandon("read", from, errno);
        if (got == 0) break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) return abandon("write", to, errno);
    }
    if (::fchmod(out, info.st_mode & 07777) != 0) return abandon("write", to, errno);
    // Flushed to the disk before it takes the name: a power cut leaves the old file or the new.
    if (::fsync(out) != 0) return abandon("write", to, errno);
    int closed = ::close(out);
    out = -1;
    if (closed != 0) return abandon("write", to, errno);
    ::close(in);
    if (::rename(temporary.c_str(), to.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail("write", to, code);
    }
    return true;
}

bool MoveFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        if (error != nullptr) *error = ec.message();
        return false;
    }
    // Across file systems: copy first, delete the source only once the copy is whole.
    if (!CopyFile(from, to, error)) return false;
    fs::remove(from, ec);
    return true;
}

std::string ProgramFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    std::string folder = self.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace os
