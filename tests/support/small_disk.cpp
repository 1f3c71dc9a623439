/*
 * Lets tests run against tiny tmpfs file systems. RunTestsWithSmallDisks first enters a private
 * mount namespace, falling back to a user namespace, and checks that tmpfs can be mounted at all;
 * otherwise it exits with 77, the conventional status for a skipped test. Each SmallDisk mounts a
 * tmpfs of the given size on its folder for its lifetime, reports free space, and fills the disk
 * to leave an exact amount of free space or none.
 */
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace test_support {

bool EnterPrivateMounts(std::string* why) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // A plain mount namespace needs privilege. The fallback adds a user namespace in which the
    // caller's uid and gid map to root.
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *why = std::string("no mount namespace: ") + std::strerror(errno);
            return false;
        }
        // setgroups must be denied before an unprivileged process may write gid_map.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Mounts made from now on stay inside this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("the mounts cannot be made private: ") + std::strerror(errno);
        return false;
    }
    // One trial mount tells whether tmpfs may be mounted here at all.
    char trial[] = "/tmp/orvi_small_disk_XXXXXX";
    if (::mkdtemp(trial) == nullptr) {
        *why = std::string("no temporary folder: ") + std::strerror(errno);
        return false;
    }
    // A 64 KiB trial mount on a fresh temporary folder, unmounted and removed again whatever the
    // outcome.
    bool mounted = ::mount("orvi_small_disk", trial, "tmpfs", 0, "size=64k") == 0;
    if (!mounted) *why = std::string("no tmpfs can be mounted: ") + std::strerror(errno);
    if (mounted) ::umount(trial);
    ::rmdir(trial);
    return mounted;
}

int RunTestsWithSmallDisks(int argc, char** argv) {
    std::string why;
    if (!EnterPrivateMounts(&why)) {
        std::printf("skipped: %s\n", why.c_str());
        // 77 is the conventional exit status for a skipped test.
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

SmallDisk::SmallDisk(const std::filesystem::path& folder, int64_t bytes) : folder_(folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::string options = "size=" + std::to_string(bytes);
    // A failed mount leaves the folder as a plain directory on the outer disk, with mounted_
    // false.
    mounted_ = ::mount("orvi_small_disk", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // A lazy detach, so files still open inside do not block the unmount.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

int64_t SmallDisk::FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(folder_.c_str(), &info) != 0) return -1;
    // Blocks free to unprivileged users times the fragment size.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

bool SmallDisk::FillLeaving(int64_t leave) const {
    // A failed statvfs gives -1, so with any leave of zero or more the fill is negative and the
    // call fails.
    const int64_t fill = FreeBytes() - leave;
    if (fill < 0) return false;
    // Append mode, so repeated calls grow the same filler file.
    std::FILE* file = std::fopen((folder_ / "filler.bin").c_str(), "ab");
    if (file == nullptr) return false;
    const std::string block(4096, 'f');
    int64_t written = 0;
    while (written < fill) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(fill - written, 4096));
        if (std::fwrite(block.data(), 1, n, file) != n) break;
        written += static_cast<int64_t>(n);
    }
    const bool closed = std::fclose(file) == 0;
    // Succeeds only when every byte was written and the close flushed them.
    return closed && written == fill;
}

bool SmallDisk::FillToTheLastByte() const {
    const int fd = ::open((folder_ / "filler.bin").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(65536, 'f');
    // Big blocks while they fit, then single bytes: the last page is taken as well.
    for (size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
    return true;
}

}  // namespace test_support
