/*
 * Implements the V4l2Port interface with the Linux system calls open, ioctl, poll and close. Every
 * failing call returns -errno, and ioctl and poll are repeated while a signal interrupts them.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/grabbers/v4l2/v4l2_port.h"

namespace grabbers {
namespace {

class LinuxV4l2Port : public V4l2Port {
public:
    // Any /dev entry whose name begins with "video" is listed. If /dev cannot be read, the error
    // code stops the loop and an empty list comes back.
    std::vector<std::string> ListNodes() override {
        std::vector<std::string> nodes;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind("video", 0) == 0) nodes.push_back(e.path().string());
        }
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }
    int Open(const std::string& path) override {
        // Non-blocking: a buffer is taken only after poll says one is ready.
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    void Close(int fd) override {
        if (fd >= 0) ::close(fd);
    }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        int r;
        do r = ::ioctl(fd, request, argument);
        while (r < 0 && errno == EINTR);
        return r < 0 ? -errno : 0;
    }
    int Poll(int fd, int timeoutMs) override {
        pollfd p{fd, POLLIN, 0};
        int r;
        do r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r < 0) return -errno;
        // A descriptor that poll reports with POLLERR or POLLNVAL is returned as -EIO, not as
        // ready.
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return -EIO;
        return r > 0 ? 1 : 0;
    }
};

}  // namespace

std::unique_ptr<V4l2Port> MakeLinuxV4l2Port() { return std::make_unique<LinuxV4l2Port>(); }

}  // namespace grabbers
