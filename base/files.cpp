#include "base/files.h"

#include <cctype>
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

std::string WithSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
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

std::string Failure(const std::string& what, const std::string& file, int code) {
    return "cannot " + what + " " + file + ": " + std::strerror(code);
}

// The end of a hidden temporary's name; mkostemps fills the six X.
constexpr char kTemporaryEnd[] = ".XXXXXX.tmp";

// A file's new bytes go under a hidden name beside it, so that no listing of the file's kind
// offers a partial file and the rename that completes it stays in one file system. Every write,
// the flush to disk and the close are checked; only whole bytes take the file's name.
class WholeFileWriter {
public:
    explicit WholeFileWriter(std::string target) : target_(std::move(target)) {
        // Only a file is ever replaced: never a folder or a device that happens to bear the name.
        struct stat existing {};
        if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
            error_ = "cannot write " + target_ + ": not a regular file";
            return;
        }
        fs::path path(target_);
        std::string leaf = "." + path.filename().string() + kTemporaryEnd;
        temporary_ = path.parent_path().empty() ? leaf : (path.parent_path() / leaf).string();
        fd_ = ::mkostemps(temporary_.data(), 4, O_CLOEXEC);
        if (fd_ < 0) error_ = Failure("write", target_, errno);
    }
    ~WholeFileWriter() { Abandon(); }
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // The first failure, naming the target.
    const std::string& Error() const { return error_; }

    // Writes all of the bytes, going on after a short write.
    bool Write(const char* data, size_t size) {
        while (Ok() && size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail(n == 0 ? EIO : errno);
            data += n;
            size -= static_cast<size_t>(n);
        }
        return Ok();
    }
    // Gives the bytes the mode, flushes them to the disk (a power cut leaves the old file or the
    // new one), closes and renames.
    bool Commit(mode_t mode) {
        if (!Ok()) return false;
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return Fail(errno);
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error_ = Failure("write", target_, errno);
            ::unlink(temporary_.c_str());
            return false;
        }
        committed_ = true;
        return true;
    }
    // Drops the partial bytes, keeping error as the reason when given.
    void Abandon(const std::string& error = "") {
        if (!error.empty()) error_ = error;
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 && !committed_) ::unlink(temporary_.c_str());
        fd_ = -1;
    }

private:
    bool Fail(int code) {
        Abandon(Failure("write", target_, code));
        return false;
    }

    std::string target_, temporary_, error_;
    int fd_ = -1;
    bool committed_ = false;
};

bool Report(const std::string& failure, std::string* error) {
    if (error != nullptr) *error = failure;
    return false;
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Report(Failure("read", from, errno), error);
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(in);
        return Report(Failure("copy", from, code), error);
    }
    WholeFileWriter out(to);
    std::vector<char> buffer(1 << 20);
    while (out.Ok()) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) out.Abandon(Failure("read", from, errno));
        if (got <= 0) break;
        out.Write(buffer.data(), static_cast<size_t>(got));
    }
    ::close(in);
    return out.Commit(info.st_mode & 07777) || Report(out.Error(), error);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    WholeFileWriter out(path);
    out.Write(bytes.data(), bytes.size());
    return out.Commit(0644) || Report(out.Error(), error);
}

std::string UnfinishedCopyTarget(const std::string& entry) {
    const size_t end = sizeof kTemporaryEnd - 1;
    if (entry.size() <= end + 1 || entry[0] != '.' || entry.compare(entry.size() - 4, 4, ".tmp") != 0 ||
        entry[entry.size() - end] != '.')
        return "";
    for (size_t i = entry.size() - end + 1; i < entry.size() - 4; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return "";
    return entry.substr(1, entry.size() - end - 1);
}

bool MoveFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return Report("cannot move " + from + " to " + to + ": " + ec.message(), error);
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
