#pragma once
// The one place where the grabbers' V4L2 code (the 2255's driver, USB capture dongles) meets the
// kernel: opening device nodes, ioctl and poll. Everything else builds the real V4L2 structures
// and passes them through here, so a test can put a fake device behind this interface and run
// the same code.
#include <memory>
#include <string>
#include <vector>

namespace grabbers {

class V4l2Port {
public:
    virtual ~V4l2Port() = default;
    // The video capture nodes present ("/dev/video0", ...), sorted by name.
    virtual std::vector<std::string> ListNodes() = 0;
    // A descriptor, or -errno.
    virtual int Open(const std::string& path) = 0;
    virtual void Close(int fd) = 0;
    // 0, or -errno. Interrupted calls are repeated.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // Waits at most timeoutMs real milliseconds for a filled buffer: 1 ready, 0 time-out, -errno.
    virtual int Poll(int fd, int timeoutMs) = 0;
};

// The kernel's V4L2.
std::unique_ptr<V4l2Port> MakeLinuxV4l2Port();

}  // namespace grabbers
