// The dongles' V4L2 code run against a fake device behind the V4L2 port: the same structures and
// requests the kernel would get.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "platform/grabbers/video/video_formats.h"
#include "platform/grabbers/video/video_v4l2.h"

using namespace grabbers::video;

namespace {

// Stands in for one device node; tests set its fields before handing the port to the kit, then
// read them back to see what the kit asked for.
struct FakeNode {
    std::string path, card;
    bool capture = true;
    bool hasStandards = true;
    uint32_t pixelFormat = V4L2_PIX_FMT_YUYV;  // what it delivers; asked for another, it answers this
    uint32_t fixedWidth = 0, fixedHeight = 0;  // 0: the size asked for
    // The current size, 720x480 until a VIDIOC_S_FMT changes it; a set-up that asks for no size
    // leaves it, so the webcam test reads 720.
    uint32_t width = 720, height = 480;
    // VIDIOC_S_INPUT accepts only 0..inputs-1; with the default 2, asking for connection 5 fails.
    int inputs = 2, input = 0;
    v4l2_std_id standard = 0;
    std::map<uint32_t, int32_t> controls;      // id -> value (range 0..200)
    // The count from VIDIOC_REQBUFS; VIDIOC_QBUF refuses any index at or above it.
    uint32_t buffers = 0;
    // Buffers handed over by VIDIOC_QBUF as (index, user pointer), oldest first; Produce writes
    // into the memory behind the pointer.
    std::deque<std::pair<uint32_t, unsigned long>> queued;
    // Indices that Produce has filled, waiting for VIDIOC_DQBUF; Poll reports ready while this is
    // non-empty.
    std::deque<uint32_t> done;
    bool streaming = false;
    unsigned timePerFrameDenominator = 0;
    // Open descriptors on this node; the tests expect 0 after listing, after a failed set-up and
    // after StopDevice.
    int open = 0;
};

// Answers the kit's requests from the FakeNode list; each descriptor maps to a node index, and
// descriptors count up from 10 and are never reused.
class FakePort : public V4l2Port {
public:
    std::vector<FakeNode> nodes;
    std::map<int, size_t> fds;
    int nextFd = 10;

    // The device fills the oldest queued buffer of a node with a picture: luma y(row, col),
    // colour neutral.
    bool Produce(size_t node, int (*luma)(int row, int col)) {
        FakeNode& n = nodes[node];
        // Returns false while the node is stopped or has no queued buffer, so ASSERT_TRUE(Produce)
        // also checks that streaming started with a buffer queued.
        if (!n.streaming || n.queued.empty()) return false;
        auto [index, pointer] = n.queued.front();
        n.queued.pop_front();
        auto* data = reinterpret_cast<uint8_t*>(pointer);
        for (uint32_t r = 0; r < n.height; ++r)
            for (uint32_t c = 0; c < n.width; ++c) {
                // GREY is one byte per pixel; any other format is written as YUYV, two bytes per
                // pixel, with luma at the even byte and 128 (neutral for both U and V) at the odd
                // byte.
                if (n.pixelFormat == V4L2_PIX_FMT_GREY) {
                    data[r * n.width + c] = static_cast<uint8_t>(luma(r, c));
                } else {
                    data[(r * n.width + c) * 2] = static_cast<uint8_t>(luma(r, c));
                    data[(r * n.width + c) * 2 + 1] = 128;
                }
            }
        // Only now can VIDIOC_DQBUF return this buffer.
        n.done.push_back(index);
        return true;
    }

    std::vector<std::string> ListNodes() override {
        std::vector<std::string> out;
        for (auto& n : nodes) out.push_back(n.path);
        return out;
    }
    // Each opening of a known path gets a fresh descriptor; an unknown path gives -ENOENT, since
    // errors come back negated.
    int Open(const std::string& path) override {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].path == path) {
                fds[nextFd] = i;
                ++nodes[i].open;
                return nextFd++;
            }
        return -ENOENT;
    }
    void Close(int fd) override {
        auto it = fds.find(fd);
        if (it == fds.end()) return;
        --nodes[it->second].open;
        fds.erase(it);
    }
    int Ioctl(int fd, unsigned long request, void* arg) override {
        auto it = fds.find(fd);
        if (it == fds.end()) return -EBADF;
        FakeNode& n = nodes[it->second];
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* cap = static_cast<v4l2_capability*>(arg);
                // snprintf cuts a card name longer than the field and always terminates it.
                std::snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "%s", n.card.c_str());
                cap->capabilities = V4L2_CAP_DEVICE_CAPS;
                // A non-capture node advertises only metadata capture; the listing test expects
                // such a node to be left out of ListDevices.
                cap->device_caps = n.capture ? (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING) : V4L2_CAP_META_CAPTURE;
                return 0;
            }
            case VIDIOC_S_INPUT: {
                int i = *static_cast<int*>(arg);
                if (i < 0 || i >= n.inputs) return -EINVAL;
                n.input = i;
                return 0;
            }
            case VIDIOC_S_STD:
                if (!n.hasStandards) return -ENODATA;
                // Any standard with a SECAM bit is refused, so format index 9 (SECAM-B) fails on a
                // dongle while index 3 (PAL-G) succeeds.
                if (*static_cast<v4l2_std_id*>(arg) & V4L2_STD_SECAM) return -EINVAL;
                n.standard = *static_cast<v4l2_std_id*>(arg);
                return 0;
            case VIDIOC_G_FMT:
            case VIDIOC_S_FMT: {
                auto* f = static_cast<v4l2_format*>(arg);
                // Format requests fail while the node is streaming.
                if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || n.streaming) return -EBUSY;
                if (request == VIDIOC_S_FMT) {
                    // A fixed size overrides the request, and zero takes the request as it is; for
                    // example, fixed 720x576 turns a 640x480 request into 720x576.
                    n.width = n.fixedWidth ? n.fixedWidth : f->fmt.pix.width;
                    n.height = n.fixedHeight ? n.fixedHeight : f->fmt.pix.height;
                }
                f->fmt.pix.width = n.width;
                f->fmt.pix.height = n.height;
                f->fmt.pix.pixelformat = n.pixelFormat;
                // Stride and image size follow the format: 64x48 YUYV gives 128 bytes per line and
                // 6144 bytes per image, while GREY gives 64 and 3072.
                f->fmt.pix.bytesperline = n.width * (n.pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 1);
                f->fmt.pix.sizeimage = f->fmt.pix.bytesperline * n.height;
                return 0;
            }
            case VIDIOC_S_PARM:
                // Only the denominator is kept; a rate of 25 is expected to arrive as 1/25.
                n.timePerFrameDenominator = static_cast<v4l2_streamparm*>(arg)->parm.capture.timeperframe.denominator;
                return 0;
            case VIDIOC_REQBUFS: {
                auto* r = static_cast<v4l2_requestbuffers*>(arg);
                // Only user-pointer buffers are accepted, and only while the node is not
                // streaming.
                if (r->memory != V4L2_MEMORY_USERPTR || n.streaming) return -EINVAL;
                n.buffers = r->count;
                return 0;
            }
            case VIDIOC_QBUF: {
                auto* b = static_cast<v4l2_buffer*>(arg);
                // A buffer must hold a whole frame at the current size and format.
                uint32_t size = n.width * n.height * (n.pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 1);
                if (b->memory != V4L2_MEMORY_USERPTR || b->index >= n.buffers || b->length < size) return -EINVAL;
                n.queued.emplace_back(b->index, b->m.userptr);
                return 0;
            }
            case VIDIOC_DQBUF: {
                auto* b = static_cast<v4l2_buffer*>(arg);
                // Gives -EAGAIN when no buffer is filled, as a non-blocking dequeue would answer.
                if (n.done.empty()) return -EAGAIN;
                b->index = n.done.front();
                // bytesused is always a full frame.
                b->bytesused = n.width * n.height * (n.pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 1);
                n.done.pop_front();
                return 0;
            }
            case VIDIOC_STREAMON: n.streaming = true; return 0;
            case VIDIOC_STREAMOFF:
                n.streaming = false;
                // Stopping drops every queued and filled buffer, so no pointer into the kit's
                // memory outlives the stream.
                n.queued.clear();
                n.done.clear();
                return 0;
            case VIDIOC_QUERYCTRL: {
                auto* q = static_cast<v4l2_queryctrl*>(arg);
                // Only brightness and contrast exist, both with range 0..200: a fraction of 0.5
                // maps to 100 and 0.25 maps to 50.
                if (q->id != V4L2_CID_BRIGHTNESS && q->id != V4L2_CID_CONTRAST) return -EINVAL;
                q->minimum = 0;
                q->maximum = 200;
                return 0;
            }
            case VIDIOC_S_CTRL: {
                auto* c = static_cast<v4l2_control*>(arg);
                // Stores any id with no range check, so the tests see exactly the value the kit
                // computed.
                n.controls[c->id] = c->value;
                return 0;
            }
            // -ENOTTY answers any request the node does not know.
            default: return -ENOTTY;
        }
    }
    // The timeout is ignored: returns 1 when a filled buffer waits and 0 otherwise.
    int Poll(int fd, int) override {
        auto it = fds.find(fd);
        if (it == fds.end()) return -EBADF;
        return nodes[it->second].done.empty() ? 0 : 1;
    }
};

// A capture node with standards, YUYV at 720x480 and two inputs; only the path and card differ
// between nodes.
FakeNode Node(const std::string& path, const std::string& card) {
    FakeNode n;
    n.path = path;
    n.card = card;
    return n;
}

// A luma ramp over exactly the limited range: (row*7+col)%220 spans 0..219, so values run 16..235;
// row 1, col 2 gives 16+9 = 25.
int Ramp(int row, int col) { return 16 + (row * 7 + col) % 220; }

}  // namespace

// Only the two capture nodes count, numbered in node order; index 2 has no device and gets an
// empty name, and listing leaves every node closed.
TEST(V4l2VideoKit, ListsCaptureNodesInOrderByTheirCardNames) {
    auto port = std::make_unique<FakePort>();
    port->nodes = {Node("/dev/video0", "USB dongle A"), Node("/dev/video1", "metadata"), Node("/dev/video2", "USB dongle B")};
    port->nodes[1].capture = false;
    FakePort* fake = port.get();
    V4l2VideoKit kit(std::move(port));
    EXPECT_EQ(kit.ListDevices(), 2);
    EXPECT_EQ(kit.DeviceName(0), "USB dongle A");
    EXPECT_EQ(kit.DeviceName(1), "USB dongle B");
    EXPECT_EQ(kit.DeviceName(2), "");
    for (const auto& n : fake->nodes) EXPECT_EQ(n.open, 0) << n.path;
}

// SetIdealFrameRate comes before SetupDevice, whose request is 640x480 on input 1; the controls
// then land at min + fraction x (max - min) of the range 0..200.
TEST(V4l2VideoKit, SetsUpSizeInputRateStandardAndControls) {
    auto port = std::make_unique<FakePort>();
    port->nodes = {Node("/dev/video0", "dongle")};
    FakePort* fake = port.get();
    V4l2VideoKit kit(std::move(port));
    kit.SetIdealFrameRate(0, 25);
    ASSERT_TRUE(kit.SetupDevice(0, SetupRequest{640, 480, 1}));
    EXPECT_EQ(kit.Width(0), 640);
    EXPECT_EQ(kit.Height(0), 480);
    EXPECT_EQ(fake->nodes[0].input, 1);
    EXPECT_EQ(fake->nodes[0].timePerFrameDenominator, 25u);
    EXPECT_TRUE(kit.SetFormat(0, 3));
    EXPECT_EQ(fake->nodes[0].standard, V4L2_STD_PAL_G);
    EXPECT_FALSE(kit.SetFormat(0, 9)) << "a standard the device refuses";
    EXPECT_FALSE(kit.SetFormat(0, 40)) << "an index outside the table";
    EXPECT_TRUE(kit.SetVideoSettingPct(0, VideoProperty::Brightness, 0.5f));
    EXPECT_TRUE(kit.SetVideoSettingPct(0, VideoProperty::Contrast, 0.25f));
    EXPECT_EQ(fake->nodes[0].controls[V4L2_CID_BRIGHTNESS], 100);
    EXPECT_EQ(fake->nodes[0].controls[V4L2_CID_CONTRAST], 50);
    // An input the device does not have fails the set-up and leaves the node closed.
    EXPECT_FALSE(kit.SetupDevice(0, SetupRequest{640, 480, 5}));
    EXPECT_EQ(fake->nodes[0].open, 0);
}

// A set-up that asks for nothing keeps the node's 720 width; because S_STD answers -ENODATA, both
// NTSC-M (0) and SECAM-B (9) succeed, though a dongle refuses 9.
TEST(V4l2VideoKit, AWebcamWithoutStandardsTakesEveryFormatOfTheTable) {
    auto port = std::make_unique<FakePort>();
    port->nodes = {Node("/dev/video0", "webcam")};
    port->nodes[0].hasStandards = false;
    V4l2VideoKit kit(std::move(port));
    ASSERT_TRUE(kit.SetupDevice(0, SetupRequest{}));
    EXPECT_EQ(kit.Width(0), 720);
    EXPECT_TRUE(kit.SetFormat(0, 0));
    EXPECT_TRUE(kit.SetFormat(0, 9));
}

// The fake imposes 720x576 whatever is asked, and Width and Height must report that size.
TEST(V4l2VideoKit, AnotherSizeThanAskedIsTheDevicesSize) {
    auto port = std::make_unique<FakePort>();
    port->nodes = {Node("/dev/video0", "dongle")};
    port->nodes[0].fixedWidth = 720;
    port->nodes[0].fixedHeight = 576;
    V4l2VideoKit kit(std::move(port));
    ASSERT_TRUE(kit.SetupDevice(0, SetupRequest{640, 480, -1}));
    EXPECT_EQ(kit.Width(0), 720);
    EXPECT_EQ(kit.Height(0), 576);
}

// Each frame is new once; its pixels are the device's luma on the full grey scale, in the order
// the switches ask for.
TEST(V4l2VideoKit, FramesComeOnceWithTheirGreyLevelsUprightOrBottomUp) {
    // Runs once for each delivered format: YUYV, whose luma the kit converts from the limited
    // range, and GREY, which is taken as it is.
    for (uint32_t pixelFormat : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_GREY}) {
        auto port = std::make_unique<FakePort>();
        port->nodes = {Node("/dev/video0", "dongle")};
        port->nodes[0].pixelFormat = pixelFormat;
        FakePort* fake = port.get();
        V4l2VideoKit kit(std::move(port));
        ASSERT_TRUE(kit.SetupDevice(0, SetupRequest{64, 48, -1}));
        EXPECT_FALSE(kit.IsFrameNew(0));  // streaming starts, nothing filled yet
        ASSERT_TRUE(fake->nodes[0].streaming);
        ASSERT_TRUE(fake->Produce(0, Ramp));
        ASSERT_TRUE(kit.IsFrameNew(0));
        EXPECT_FALSE(kit.IsFrameNew(0));
        // Four buffers queued after one was filled and dequeued shows that the kit hands each
        // dequeued buffer back.
        EXPECT_EQ(fake->nodes[0].queued.size(), 4u) << "the buffer is queued again";
        // Three bytes per pixel; only the middle (green) byte is checked.
        std::vector<uint8_t> up(64 * 48 * 3), down(64 * 48 * 3);
        // With flip on, rows come top first; the second call, with flip off, must give the same
        // rows bottom first, so row r lands at 47 - r.
        ASSERT_TRUE(kit.GetPixels(0, up.data(), false, true));
        ASSERT_TRUE(kit.GetPixels(0, down.data(), true, false));
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 64; ++c) {
                // With neutral chroma the converted pixel is grey, so green equals
                // LimitedRangeGrey of the luma; for example, a Ramp value of 16 reads 0.
                int want = pixelFormat == V4L2_PIX_FMT_GREY ? Ramp(r, c) : LimitedRangeGrey(Ramp(r, c));
                ASSERT_EQ(up[(r * 64 + c) * 3 + 1], want) << r << " " << c;
                ASSERT_EQ(down[((47 - r) * 64 + c) * 3 + 1], want) << r << " " << c;
            }
        kit.StopDevice(0);
        EXPECT_FALSE(fake->nodes[0].streaming);
        EXPECT_EQ(fake->nodes[0].open, 0);
        // After StopDevice no frame is new.
        EXPECT_FALSE(kit.IsFrameNew(0));
    }
}
