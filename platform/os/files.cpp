#include "platform/os/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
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

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (error != nullptr) *error = ec.message();
        return false;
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
