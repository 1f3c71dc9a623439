// The 2255's V4L2 code run against a fake device behind the V4L2 port: the same structures and
// ioctl requests the kernel driver would get.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/grabbers/s2255/device_2255.h"
#include "platform/grabbers/s2255/s2255_v4l2.h"
#include "platform/grabbers/s2255/tests/settings_2255.h"
#include "tests/support/wait.h"

using namespace grabbers::s2255;
using s2255_test::Settings;
using grabbers::MakeLinuxV4l2Port;
using grabbers::V4l2Port;

namespace {

// The state of one video node as the fake driver sees it. `queued` holds buffers handed in by
// VIDIOC_QBUF in arrival order, and `done` holds the indices filled by Produce that wait for
// VIDIOC_DQBUF. `buffers` is the count accepted by VIDIOC_REQBUFS. `signal` false makes
// VIDIOC_ENUMINPUT report no signal. `qbufErrors` counts every refused VIDIOC_QBUF.
struct FakeNode {
    std::string path, driver, bus;
    bool signal = true;
    v4l2_std_id std = 0;
    uint32_t answerWidth = 0;            // 0: the width asked for
    uint32_t width = 0, height = 0, sizeimage = 0;
    uint32_t buffers = 0;
    std::deque<std::pair<uint32_t, unsigned long>> queued;  // index, user pointer
    std::deque<uint32_t> done;
    bool streaming = false;
    std::set<unsigned long> failing;     // requests that fail with EIO
    int qbufErrors = 0;
};

FakeNode Node(const std::string& path, const std::string& driver, const std::string& bus) {
    FakeNode n;
    n.path = path;
    n.driver = driver;
    n.bus = bus;
    return n;
}

// `lock` guards `nodes` and `fds`; `changed` wakes Poll when Produce completes a buffer. `fds`
// maps each open descriptor to its node index, and `nextFd` starts at 100 and only grows, so a
// closed descriptor is never handed out again.
class FakeDevice {
public:
    std::vector<FakeNode> nodes;

    // The device fills the oldest queued buffer of a node with one value.
    bool Produce(size_t node, uint8_t value) {
        std::lock_guard<std::mutex> guard(lock);
        FakeNode& n = nodes[node];
        // False when the node is not streaming or holds no queued buffer, so the capture test's
        // ASSERT_TRUE fails if the program did not give a buffer back.
        if (!n.streaming || n.queued.empty()) return false;
        auto [index, pointer] = n.queued.front();
        n.queued.pop_front();
        // Writes sizeimage bytes straight into the program's memory at the queued user pointer, as
        // user-pointer capture does.
        std::memset(reinterpret_cast<void*>(pointer), value, n.sizeimage);
        n.done.push_back(index);
        changed.notify_all();
        return true;
    }
    size_t Queued(size_t node) {
        std::lock_guard<std::mutex> guard(lock);
        return nodes[node].queued.size();
    }
    bool Streaming(size_t node) {
        std::lock_guard<std::mutex> guard(lock);
        return nodes[node].streaming;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::map<int, size_t> fds;
    int nextFd = 100;
};

class FakePort : public V4l2Port {
public:
    explicit FakePort(FakeDevice& d) : dev(d) {}
    std::vector<std::string> ListNodes() override {
        std::vector<std::string> out;
        for (auto& n : dev.nodes) out.push_back(n.path);
        return out;
    }
    // Every open of a known path gets a fresh descriptor, even when that node is already open; an
    // unknown path gives -ENOENT.
    int Open(const std::string& path) override {
        std::lock_guard<std::mutex> guard(dev.lock);
        for (size_t i = 0; i < dev.nodes.size(); ++i)
            if (dev.nodes[i].path == path) {
                dev.fds[dev.nextFd] = i;
                return dev.nextFd++;
            }
        return -ENOENT;
    }
    void Close(int fd) override {
        std::lock_guard<std::mutex> guard(dev.lock);
        dev.fds.erase(fd);
    }
    // Errors come back as negative errno values; an unknown descriptor gives -EBADF.
    int Ioctl(int fd, unsigned long request, void* arg) override {
        std::lock_guard<std::mutex> guard(dev.lock);
        auto it = dev.fds.find(fd);
        if (it == dev.fds.end()) return -EBADF;
        FakeNode& n = dev.nodes[it->second];
        // Any request listed in the node's `failing` set fails with EIO before its arguments are
        // looked at.
        if (n.failing.count(request)) return -EIO;
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* cap = static_cast<v4l2_capability*>(arg);
                // snprintf cuts the name to the field's size and always terminates it.
                std::snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "%s", n.driver.c_str());
                std::snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "%s", n.bus.c_str());
                cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
                return 0;
            }
            case VIDIOC_S_STD: n.std = *static_cast<v4l2_std_id*>(arg); return 0;
            case VIDIOC_G_STD: *static_cast<v4l2_std_id*>(arg) = n.std; return 0;
            case VIDIOC_S_FMT: {
                auto* f = static_cast<v4l2_format*>(arg);
                if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
                // A non-zero answerWidth replaces the asked width, like a driver that picks
                // another size.
                if (n.answerWidth) f->fmt.pix.width = n.answerWidth;
                n.width = f->fmt.pix.width;
                n.height = f->fmt.pix.height;
                f->fmt.pix.bytesperline = n.width;
                // One byte per pixel: for 640x480, sizeimage is 307200, which is why the capture
                // test reads byte 307199 as the last one.
                n.sizeimage = f->fmt.pix.sizeimage = n.width * n.height;
                return 0;
            }
            case VIDIOC_REQBUFS: {
                auto* r = static_cast<v4l2_requestbuffers*>(arg);
                // Only user-pointer buffers are accepted, and never while streaming; the count is
                // taken as asked.
                if (r->memory != V4L2_MEMORY_USERPTR || n.streaming) return -EINVAL;
                n.buffers = r->count;
                return 0;
            }
            case VIDIOC_QBUF: {
                auto* b = static_cast<v4l2_buffer*>(arg);
                bool already = false;
                for (auto& q : n.queued) already = already || q.first == b->index;
                // Refuses wrong memory, an index beyond the requested count, an index already
                // queued, or a buffer shorter than sizeimage. The capture test requires qbufErrors
                // to stay 0, so a buffer queued twice shows up there.
                if (b->memory != V4L2_MEMORY_USERPTR || b->index >= n.buffers || already || b->length < n.sizeimage) {
                    ++n.qbufErrors;
                    return -EINVAL;
                }
                n.queued.emplace_back(b->index, b->m.userptr);
                return 0;
            }
            case VIDIOC_DQBUF: {
                auto* b = static_cast<v4l2_buffer*>(arg);
                // EAGAIN when nothing is filled, so a dequeue never blocks here.
                if (n.done.empty()) return -EAGAIN;
                b->index = n.done.front();
                n.done.pop_front();
                return 0;
            }
            case VIDIOC_STREAMON: n.streaming = true; return 0;
            // Drops every queued and filled buffer, so after stopping the fake holds none of the
            // program's memory.
            case VIDIOC_STREAMOFF:
                n.streaming = false;
                n.queued.clear();
                n.done.clear();
                return 0;
            case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
            case VIDIOC_ENUMINPUT: {
                auto* in = static_cast<v4l2_input*>(arg);
                if (in->index != 0) return -EINVAL;
                in->status = n.signal ? 0 : V4L2_IN_ST_NO_SIGNAL;
                return 0;
            }
            // ENOTTY for any request the fake does not know.
            default: return -ENOTTY;
        }
    }
    // Releases the lock while waiting so Produce can run. Returns 1 as soon as the node has a
    // filled buffer, or 0 after timeoutMs without one.
    int Poll(int fd, int timeoutMs) override {
        std::unique_lock<std::mutex> guard(dev.lock);
        auto it = dev.fds.find(fd);
        if (it == dev.fds.end()) return -EBADF;
        size_t node = it->second;
        bool ready = dev.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                          [&] { return !dev.nodes[node].done.empty(); });
        return ready ? 1 : 0;
    }
    FakeDevice& dev;
};

// A 2255 (four nodes on one bus), plus an unrelated camera.
void AddDevice(FakeDevice& d, const std::string& bus, int firstNode) {
    // Nodes are named /dev/video<firstNode> to /dev/video<firstNode+3>, all with driver "s2255" on
    // the given bus; firstNode 5 gives video5..video8.
    for (int i = 0; i < 4; ++i)
        d.nodes.push_back(Node("/dev/video" + std::to_string(firstNode + i), "s2255", bus));
}

// A console callback that throws every line away.
auto Silent() {
    return [](const std::string&) {};
}

}  // namespace

// Each case puts a uvcvideo node first, then a number of 2255s on distinct buses with consecutive
// node numbers (1+4*i). The count found must equal the number of 2255s. On success, exactly four
// descriptors are open, so the other camera's node stays closed.
TEST(V4l2S2255, FindsDevicesByDriverAndBus) {
    const struct {
        int devices;
        int32_t expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        FakeDevice dev;
        dev.nodes.push_back(Node("/dev/video0", "uvcvideo", "usb-3"));
        for (int i = 0; i < c.devices; ++i) AddDevice(dev, "usb-" + std::to_string(i), 1 + 4 * i);
        V4l2S2255 sdk(std::make_unique<FakePort>(dev));
        S2255Handle handle = 0;
        EXPECT_EQ(Open2255Device(sdk, handle), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(dev.fds.size(), 4u) << "the four channel nodes of device 0 are open";
        }
    }
}

TEST(V4l2S2255, CapturesIntoTheProgramsBuffers) {
    FakeDevice dev;
    AddDevice(dev, "usb-1", 0);
    // Node 1 reports no signal, so channel 1 gets a negative frame rate and a console line that
    // numbers it from 1.
    dev.nodes[1].signal = false;
    V4l2S2255 sdk(std::make_unique<FakePort>(dev));
    S2255Handle handle = 0;
    ASSERT_EQ(Open2255Device(sdk, handle), 1);
    std::string console;
    auto say = [&](const std::string& s) { console += s; };
    Channel2255 ch[2];
    ASSERT_EQ(videoChannelSetup2255(sdk, 0, Settings(0, 0), handle, ch[0], say), 0);
    ASSERT_EQ(videoChannelSetup2255(sdk, 1, Settings(0, 0), handle, ch[1], say), 0);
    EXPECT_EQ(ch[0].frameRate, 30);
    EXPECT_EQ(ch[1].frameRate, -30);
    EXPECT_NE(console.find(" No video signal present for channel 2"), std::string::npos);
    EXPECT_EQ(dev.nodes[0].std, static_cast<v4l2_std_id>(V4L2_STD_NTSC_M));
    EXPECT_EQ(dev.nodes[0].width, 640u);
    EXPECT_EQ(dev.nodes[0].buffers, 4u);

    ASSERT_EQ(videoStartContinuousCapture2255(sdk, ch[0], say), 0);
    // All four buffers are queued by the start.
    EXPECT_EQ(dev.Queued(0), 4u);
    EXPECT_EQ(videoCheckGrab2255(sdk, ch[0], say), 0) << "nothing filled yet";
    // Five frames with four buffers: the fifth Produce only finds a buffer if DequeueBuffer2255
    // queued one back.
    for (uint8_t value : {11, 22, 33, 44, 55}) {
        ASSERT_TRUE(dev.Produce(0, value));
        ASSERT_EQ(ch[0].acquireEvents->WaitAny(test_support::kPatientMs), 0);
        ASSERT_EQ(videoCheckGrab2255(sdk, ch[0], say), 3);
        EXPECT_EQ(CurrentFrame2255(ch[0])[0], value);
        // 307199 is 640*480-1, the last byte of the frame.
        EXPECT_EQ(CurrentFrame2255(ch[0])[307199], value);
        ASSERT_EQ(DequeueBuffer2255(sdk, ch[0], say), 0);
    }
    EXPECT_EQ(dev.Queued(0), 4u) << "each buffer given back is queued again";
    // Draining gives back buffers the driver still holds: nothing is queued twice.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DequeueBuffer2255(sdk, ch[0], say), 0);
    EXPECT_EQ(dev.nodes[0].qbufErrors, 0);
    EXPECT_EQ(StopContinuousCapture2255(sdk, ch[0], say), 0);
    EXPECT_FALSE(dev.Streaming(0));
    // Closing the device must close all four channel descriptors.
    EXPECT_EQ(sdk.S2255_DeviceClose(handle), 0);
    EXPECT_TRUE(dev.fds.empty());
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
}

// Each case makes the node-0 driver refuse one request or answer another width, then checks both
// the setup code and the start code. "no input status" still lets capture start (0), and "stream
// refused" passes setup but fails the start.
TEST(V4l2S2255, DriverRefusalsBecomeSetupCodes) {
    const struct {
        const char* name;
        unsigned long failing;
        uint32_t answerWidth;
        int videoFormat;
        int32_t setupCode;
        int32_t startCode;
    } cases[] = {
        {"standard refused", VIDIOC_S_STD, 0, 0, 3, 1},
        {"another frame size", 0, 720, 0, 3, 1},
        {"buffers refused", VIDIOC_REQBUFS, 0, 1, 6, 1},
        {"no input status", VIDIOC_ENUMINPUT, 0, 0, 7, 0},
        {"stream refused", VIDIOC_STREAMON, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        FakeDevice dev;
        AddDevice(dev, "usb-1", 0);
        // 0 in `failing` means no request is refused.
        if (c.failing) dev.nodes[0].failing.insert(c.failing);
        dev.nodes[0].answerWidth = c.answerWidth;
        V4l2S2255 sdk(std::make_unique<FakePort>(dev));
        S2255Handle handle = 0;
        ASSERT_EQ(Open2255Device(sdk, handle), 1);
        Channel2255 ch;
        EXPECT_EQ(videoChannelSetup2255(sdk, 0, Settings(0, c.videoFormat, 0), handle, ch, Silent()),
                  c.setupCode)
            << c.name;
        EXPECT_EQ(videoStartContinuousCapture2255(sdk, ch, Silent()), c.startCode) << c.name;
    }
}

// Runs against the real Linux port. Opening a path that does not exist must give a negative value.
// The rest is skipped when a real 2255 is attached; `list` has room for 24 entries.
TEST(V4l2S2255, WithoutA2255NothingIsFound) {
    auto port = MakeLinuxV4l2Port();
    EXPECT_LT(port->Open("/dev/orvi-no-such-video-node"), 0);
    V4l2S2255 sdk(MakeLinuxV4l2Port());
    int32_t count = -1, list[24] = {};
    ASSERT_EQ(sdk.S2255_Enumerate(count, list), 0);
    if (count > 0) GTEST_SKIP() << "a 2255 is attached to this machine";
    S2255Handle handle = 0;
    EXPECT_EQ(Open2255Device(sdk, handle), 0);
}
