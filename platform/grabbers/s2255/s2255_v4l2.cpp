/*
 * Maps the 2255 kit's calls onto V4L2 ioctls, all issued through a V4l2Port, for one open device
 * at a time. FindDevices groups the driver's capture nodes by bus position, and DeviceOpen opens
 * up to four of a group as channels 1..4. A channel needs SetMode, then RegBuffer, then
 * StartAcquire; after that QueryBuf and DqBuf run against a per-channel taker thread that dequeues
 * filled buffers, marks them in `filled` and signals the shared events_. lock_ guards the channel
 * state the program's calls and the taker threads share, and the handle is the device index plus
 * one, so 0 means no device is open.
 */
#include "platform/grabbers/s2255/s2255_v4l2.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace grabbers::s2255 {
namespace {

constexpr const char* kDriver = "s2255";

// Anything but PAL gets the NTSC shape; callers pass only formats they have already checked.
void FrameShape(int32_t format, uint32_t& width, uint32_t& height) {
    width = format == kModePal ? 704 : 640;
    height = format == kModePal ? 576 : 480;
}

}  // namespace

V4l2S2255::V4l2S2255(std::unique_ptr<V4l2Port> port) : port_(std::move(port)) {}

// A nonzero open_ means a device is still open, and closing it also stops and joins any taker
// threads.
V4l2S2255::~V4l2S2255() {
    if (open_ != 0) S2255_DeviceClose(open_);
}

// Each scan reopens every node, so a node that cannot be opened is skipped rather than reported.
// strncmp is bounded by the size of the driver field, so a name that fills that field still
// compares. std::map orders the groups by their bus_info string, so a device index means the same
// group in Enumerate and DeviceOpen as long as the nodes are unchanged.
std::vector<std::vector<std::string>> V4l2S2255::FindDevices() {
    std::map<std::string, std::vector<std::string>> byBus;
    for (const auto& node : port_->ListNodes()) {
        int fd = port_->Open(node);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (port_->Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
            std::strncmp(reinterpret_cast<const char*>(cap.driver), kDriver, sizeof cap.driver) == 0 &&
            (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE) != 0) {
            // Within a group, nodes keep ListNodes order, and DeviceOpen turns that order into
            // channels 1..4.
            byBus[reinterpret_cast<const char*>(cap.bus_info)].push_back(node);
        }
        port_->Close(fd);
    }
    std::vector<std::vector<std::string>> devices;
    for (auto& entry : byBus) devices.push_back(entry.second);
    return devices;
}

// Returns null unless this handle is the open one, the channel is 1..4 and its node was opened; a
// group of three nodes, for example, gives null for channel 4.
V4l2S2255::Channel* V4l2S2255::Find(S2255Handle handle, int32_t channel) {
    if (open_ == 0 || handle != open_ || channel < 1 || channel > 4) return nullptr;
    Channel& c = channels_[channel - 1];
    return c.fd >= 0 ? &c : nullptr;
}

// Rescans on each call; with two devices the list becomes {0, 1, 0, 0, ...}.
int32_t V4l2S2255::S2255_Enumerate(int32_t& count, int32_t deviceList[24]) {
    std::lock_guard<std::mutex> guard(lock_);
    auto devices = FindDevices();
    count = static_cast<int32_t>(devices.size());
    for (int i = 0; i < 24; ++i) deviceList[i] = i < count ? i : 0;
    return 0;
}

int32_t V4l2S2255::S2255_DeviceOpen(int32_t index, S2255Handle& handle) {
    std::lock_guard<std::mutex> guard(lock_);
    // Only one device can be open, so a second open is refused until DeviceClose.
    if (open_ != 0) return -1;
    auto devices = FindDevices();
    if (index < 0 || index >= static_cast<int32_t>(devices.size())) return -1;
    const auto& nodes = devices[index];
    for (size_t i = 0; i < nodes.size() && i < 4; ++i) {
        int fd = port_->Open(nodes[i]);
        // When any node fails, every channel is closed and reset, so a failed open leaves no
        // descriptors held.
        if (fd < 0) {
            for (auto& c : channels_) {
                port_->Close(c.fd);
                c.fd = -1;
            }
            return -1;
        }
        channels_[i].fd = fd;
    }
    // With index 0 the handle is 1, which keeps 0 free to mean "not open".
    open_ = index + 1;
    handle = open_;
    return 0;
}

int32_t V4l2S2255::S2255_SetMode(S2255Handle handle, int32_t channel, const S2255Mode& mode) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || c->streaming) return -1;
    int32_t format = mode.words[0];
    if (format != kModeNtsc && format != kModePal) return -1;
    // The standard is set before the format, since the frame size the format asks for belongs to
    // that standard.
    v4l2_std_id std = format == kModePal ? V4L2_STD_PAL : V4L2_STD_NTSC_M;
    if (port_->Ioctl(c->fd, VIDIOC_S_STD, &std) < 0) return -1;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    uint32_t width = 0, height = 0;
    FrameShape(format, width, height);
    f.fmt.pix.width = width;
    f.fmt.pix.height = height;
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_GREY;
    f.fmt.pix.field = V4L2_FIELD_INTERLACED;
    if (port_->Ioctl(c->fd, VIDIOC_S_FMT, &f) < 0) return -1;
    // The driver may answer with another size or format: the program's frames would not fit.
    if (f.fmt.pix.width != width || f.fmt.pix.height != height || f.fmt.pix.pixelformat != V4L2_PIX_FMT_GREY ||
        (f.fmt.pix.bytesperline != 0 && f.fmt.pix.bytesperline != width))
        return -1;
    // The format is recorded only after both ioctls succeed; RegBuffer and GetVidStatus read it.
    c->format = format;
    return 0;
}

int32_t V4l2S2255::S2255_GetImageSize(const S2255Mode& mode) {
    if (mode.words[0] == kModeNtsc) return kNtscFrameBytes;
    if (mode.words[0] == kModePal) return kPalFrameBytes;
    return -1;
}

int32_t V4l2S2255::S2255_RegBuffer(S2255Handle handle, int32_t channel, const S2255BufferList& list, int32_t frameSize) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    // Buffers can be registered only after SetMode and while the channel is not streaming.
    if (c == nullptr || c->streaming || c->format == 0) return -1;
    int32_t need = c->format == kModePal ? kPalFrameBytes : kNtscFrameBytes;
    if (list.count < 1 || list.count > 4 || frameSize < need) return -1;
    v4l2_requestbuffers req{};
    req.count = static_cast<uint32_t>(list.count);
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // With user pointers the driver writes straight into the program's buffers, so those buffers
    // must stay valid while the channel streams.
    req.memory = V4L2_MEMORY_USERPTR;
    // The driver may grant a different count, and anything but the exact count is refused.
    if (port_->Ioctl(c->fd, VIDIOC_REQBUFS, &req) < 0 || req.count != static_cast<uint32_t>(list.count)) return -1;
    c->count = list.count;
    c->frameSize = frameSize;
    // Unused slots are nulled, and every buffer starts as not filled.
    for (int i = 0; i < 4; ++i) {
        c->buffers[i] = i < list.count ? list.buffers[i] : nullptr;
        c->filled[i] = false;
    }
    return 0;
}

int32_t V4l2S2255::S2255_GetVidStatus(S2255Handle handle, int32_t channel, int32_t& status) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr) return -1;
    int index = 0;
    if (port_->Ioctl(c->fd, VIDIOC_G_INPUT, &index) < 0) return -1;
    v4l2_input input{};
    input.index = static_cast<uint32_t>(index);
    if (port_->Ioctl(c->fd, VIDIOC_ENUMINPUT, &input) < 0) return -1;
    v4l2_std_id std = 0;
    bool pal = c->format == kModePal;
    // The driver's current standard wins when it reports one; a failed or zero answer falls back
    // to the format set, so a 625-line, 50 Hz standard gives kStatusPal50Hz.
    if (port_->Ioctl(c->fd, VIDIOC_G_STD, &std) == 0 && std != 0) pal = (std & V4L2_STD_625_50) != 0;
    status = pal ? kStatusPal50Hz : kStatusNtsc60Hz;
    // No signal or no power clears only the video-present bit and leaves the standard bits as they
    // are.
    if (input.status & (V4L2_IN_ST_NO_SIGNAL | V4L2_IN_ST_NO_POWER)) status &= ~kVideoPresent;
    return 0;
}

int V4l2S2255::Queue(Channel& c, int index) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_USERPTR;
    b.index = static_cast<uint32_t>(index);
    // The caller holds lock_; the buffer is handed over as a user pointer of the registered frame
    // size.
    b.m.userptr = reinterpret_cast<unsigned long>(c.buffers[index]);
    b.length = static_cast<uint32_t>(c.frameSize);
    return port_->Ioctl(c.fd, VIDIOC_QBUF, &b);
}

int32_t V4l2S2255::S2255_StartAcquire(S2255Handle handle, int32_t channel, AcquireEvents*& events) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || c->streaming || c->count == 0) return -1;
    // Every buffer is queued before STREAMON so the driver has somewhere to write the first frame.
    for (int i = 0; i < c->count; ++i) {
        c->filled[i] = false;
        if (Queue(*c, i) < 0) return -1;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (port_->Ioctl(c->fd, VIDIOC_STREAMON, &type) < 0) return -1;
    // Clearing after STREAMON drops signals left from an earlier run of this channel.
    events_.Clear(channel - 1);
    // streaming is set before the thread starts; otherwise Take's loop would see false and end at
    // once.
    c->streaming = true;
    c->taker = std::thread(&V4l2S2255::Take, this, channel - 1);
    events = &events_;
    return 0;
}

// A channel's own thread: takes each filled buffer from the driver and tells the program.
void V4l2S2255::Take(int channelIndex) {
    Channel& c = channels_[channelIndex];
    while (c.streaming) {
        // Polling runs without the lock so the program's calls go on meanwhile, and the 100 ms
        // timeout bounds how long Stop waits for the join.
        int ready = port_->Poll(c.fd, 100);
        if (ready <= 0) continue;
        std::lock_guard<std::mutex> guard(lock_);
        // Stop may have cleared streaming while this thread waited for the lock.
        if (!c.streaming) break;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_USERPTR;
        // A failed dequeue or an index beyond the registered count is skipped without a signal.
        if (port_->Ioctl(c.fd, VIDIOC_DQBUF, &b) < 0 || b.index >= static_cast<uint32_t>(c.count)) continue;
        c.filled[b.index] = true;
        events_.Signal(channelIndex);
    }
}

// Answers from the filled flags that Take sets, with no kernel call.
int32_t V4l2S2255::S2255_QueryBuf(S2255Handle handle, int32_t channel, int32_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || index < 0 || index >= c->count) return -1;
    return c->filled[index] ? kBufferReady : kBufferEmpty;
}

int32_t V4l2S2255::S2255_DqBuf(S2255Handle handle, int32_t channel, int32_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || index < 0 || index >= c->count) return -1;
    if (!c->filled[index]) return 0;  // still with the driver
    // Once streaming has stopped, the buffer is only marked free; the next StartAcquire queues
    // every buffer again.
    if (c->streaming && Queue(*c, index) < 0) return -1;
    c->filled[index] = false;
    return 0;
}

void V4l2S2255::Stop(int channelIndex) {
    Channel& c = channels_[channelIndex];
    // Must run without lock_ held: Take takes lock_ after each poll, so joining while holding it
    // could wait for ever.
    c.streaming = false;
    if (c.taker.joinable()) c.taker.join();
}

int32_t V4l2S2255::S2255_StopAcquire(S2255Handle handle, int32_t channel) {
    {
        // The handle is checked under the lock, but the lock is released before Stop joins the
        // taker.
        std::lock_guard<std::mutex> guard(lock_);
        if (Find(handle, channel) == nullptr) return -1;
    }
    Stop(channel - 1);
    std::lock_guard<std::mutex> guard(lock_);
    Channel& c = channels_[channel - 1];
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // STREAMOFF runs even if the channel was not streaming, and its failure is the only error
    // reported here; the thread is stopped either way.
    int r = port_->Ioctl(c.fd, VIDIOC_STREAMOFF, &type);
    // All flags and pending signals are dropped, so a restart sees no stale frames.
    c.filled.fill(false);
    events_.Clear(channel - 1);
    return r < 0 ? -1 : 0;
}

int32_t V4l2S2255::S2255_DeviceClose(S2255Handle handle) {
    if (open_ == 0 || handle != open_) return -1;
    for (int i = 0; i < 4; ++i) {
        // Each StopAcquire takes lock_ itself, which is why the lock is taken only afterwards.
        if (channels_[i].streaming) S2255_StopAcquire(handle, i + 1);
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& c : channels_) {
        if (c.fd >= 0) port_->Close(c.fd);
        c.fd = -1;
        // Format and count are reset, so after the next open every channel needs SetMode and
        // RegBuffer again.
        c.format = 0;
        c.count = 0;
    }
    open_ = 0;
    return 0;
}

}  // namespace grabbers::s2255
