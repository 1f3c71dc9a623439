#pragma once
// Small file systems that fill up, for the scheduler's full-disk tests: tmpfs mounts inside a
// mount namespace of the test program's own (with a user namespace where the program is not
// privileged), so that nothing outside the program sees them. A test program that uses them
// has its own main, which enters the namespace while it still has one thread and exits 77 (the
// skip code its CTest entry names) when this machine allows no namespace or mount.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace scheduler_test {

// Enters a private mount namespace; false when the machine allows none.
inline bool EnterPrivateMounts() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Mounts a tmpfs of the size ("64k", "160m") over the folder (made when missing).
inline bool MountSmallDisk(const std::string& at, const std::string& size) {
    std::error_code ec;
    std::filesystem::create_directories(at, ec);
    return ::mount("orvi_small_disk", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// The bytes that can still be written in the folder's file system.
inline int64_t FreeBytes(const std::string& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return -1;
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

}  // namespace scheduler_test
