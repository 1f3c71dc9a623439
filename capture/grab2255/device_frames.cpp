#include "capture/grab2255/device_frames.h"

#include <cstdio>
#include <vector>

#include "capture/grab2255/windows_2255.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"

using common::station::CaptureSettings;

namespace grab2255 {
namespace {

using namespace grabbers::s2255;

constexpr double kFatalPause = 15.0;

template <typename... Args>
std::string Text(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

DeviceFrames::DeviceFrames(S2255Sdk& sdk) : sdk_(sdk) {}

DeviceFrames::~DeviceFrames() {
    if (!stopped_)
        for (int c = 0; c < kChannels; ++c)
            if (acquiring_[static_cast<size_t>(c)]) sdk_.S2255_StopAcquire(handle_, c + 1);
    Close();
}

void DeviceFrames::SetUp(const CaptureSettings& settings, const std::array<int, 4>& cameras, const LogText& logText) {
    logText_ = logText;
    cameras_ = cameras;
    const int32_t found = Open2255Device(sdk_, handle_);
    if (found == 0) os::FatalExit(" ====> ERROR: No video digitizer device 2255 found on this computer\n", 39, kFatalPause);
    // A negative count is the kit's error while looking for devices, not a device to set up.
    if (found < 0)
        os::FatalExit(Text(" ====> ERROR: The 2255 kit failed to count the video digitizer devices (error %d)\n",
                           found),
                      39, kFatalPause);
    // A device that is there but cannot be opened cannot capture either.
    if (found == 999)
        os::FatalExit(" ====> ERROR: Video digitizer device 2255 found but it could not be opened\n", 39, kFatalPause);
    open_ = true;

    for (int c = 0; c < kChannels; ++c) {
        int32_t code = videoChannelSetup2255(sdk_, c, settings, handle_, records_[static_cast<size_t>(c)]);
        if (code >= 1) {
            logText_(Text(" ====> ERROR: Unable to set up video channel %d \n", c + 1));
            os::FatalExit(Text(" ====> ERROR: Unable to set up video channel %d error code %d\n", c + 1, code), 41 + c,
                          kFatalPause);
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        Channel2255& r = records_[static_cast<size_t>(c)];
        rows_ = r.rows, cols_ = r.cols;
    }
    for (int c = 0; c < kChannels; ++c) {
        Channel2255& r = records_[static_cast<size_t>(c)];
        acquiring_[static_cast<size_t>(c)] = videoStartContinuousCapture2255(sdk_, r) == 0;
        if (acquiring_[static_cast<size_t>(c)]) events_ = r.acquireEvents;
        else logText_(Text(" ====> Acquisition could not be started on camera channel %d   (# %d)\n", c + 1, cameras[static_cast<size_t>(c)]));
    }
    for (int c = 0; c < kChannels; ++c) {
        const Channel2255& r = records_[static_cast<size_t>(c)];
        if (Signal(c)) {
            rows_ = r.rows, cols_ = r.cols;
        } else {
            logText_(Text(" NO VIDEO SIGNAL on camera channel %d   (# %d)\n", c + 1, cameras[static_cast<size_t>(c)]));
        }
    }
    // Let every channel fill its buffers before they are shown.
    os::SleepMs(200.0);
}

bool DeviceFrames::Signal(int channel) const {
    size_t c = static_cast<size_t>(channel);
    return channel >= 0 && channel < kChannels && records_[c].frameRate > 0 && acquiring_[c];
}

int DeviceFrames::ChannelsWithSignal() const {
    int n = 0;
    for (int c = 0; c < kChannels; ++c) n += Signal(c) ? 1 : 0;
    return n;
}

const uint8_t* DeviceFrames::Picture() {
    const Channel2255& r = records_[0];
    if (r.bufferMemory.empty()) return nullptr;
    // Once stopped, the buffer given back last holds the newest frame; before, the device may be
    // filling any buffer it has got back.
    return stopped_ ? r.buffers[(r.currentBuffer + 3) % 4] : HeldFrame(0);
}

const uint8_t* DeviceFrames::HeldFrame(int channel) {
    if (channel < 0 || channel >= kChannels || !acquiring_[static_cast<size_t>(channel)]) return nullptr;
    Channel2255& r = records_[static_cast<size_t>(channel)];
    if (r.bufferMemory.empty()) return nullptr;
    // The device fills only the buffers given back to it, in turn: the current one is the
    // program's once filled, until it is given back. A frame time or so brings it after a drain.
    const double deadline = os::ClockSeconds() + kHeldFrameWaitSeconds;
    while (videoCheckGrab2255(sdk_, r) != 3) {
        if (os::ClockSeconds() >= deadline) return nullptr;
        os::SleepMs(5.0);
    }
    return CurrentFrame2255(r);
}

capture::ChannelFormat DeviceFrames::Format(int channel) const {
    const Channel2255& r = records_[static_cast<size_t>(channel)];
    return {r.rows, r.cols, Signal(channel)};
}

void DeviceFrames::Start() {
    // The acquisition runs since the set-up. The warm-up comes before the run's clock starts, so
    // its frames are not counted as dropped.
    Pump();
    warmUpFailed_ = !WarmUp(frameTimeoutMs_);
    drainBeforeFirstFrame_ = true;
}

void DeviceFrames::Drain(int channel) {
    if (!acquiring_[static_cast<size_t>(channel)]) return;
    Channel2255& r = records_[static_cast<size_t>(channel)];
    // The signals go first: a buffer filled from now on is signalled again, so none is left
    // filled without a signal (a signal whose buffer was drained only finds no frame). Then only
    // the buffers the device has filled are given back, in its order, so that the program's
    // buffer index stays the device's.
    if (events_ != nullptr) events_->Clear(channel);
    for (int i = 0; i < 4 && videoCheckGrab2255(sdk_, r) == 3; ++i) DequeueBuffer2255(sdk_, r);
}

void DeviceFrames::DrainAll() {
    for (int c = 0; c < kChannels; ++c) Drain(c);
}

void DeviceFrames::WhileWaiting() {
    DrainAll();
    os::SleepMs(200.0);
    Pump();
    if (windows_ != nullptr && Picture() != nullptr) windows_->ShowSingle(Picture());
}

bool DeviceFrames::WarmUp(double timeoutMs) {
    DrainAll();
    if (events_ == nullptr) return false;
    for (int i = 0; i < 60; ++i) {
        int c = events_->WaitAny(timeoutMs);
        if (c < 0) return false;
        if (!acquiring_[static_cast<size_t>(c)]) continue;
        Channel2255& r = records_[static_cast<size_t>(c)];
        if (videoCheckGrab2255(sdk_, r) == 3) DequeueBuffer2255(sdk_, r);
    }
    return true;
}

int DeviceFrames::WaitFrame(double timeoutMs) {
    Pump();
    if (warmUpFailed_) {
        warmUpFailed_ = false;
        return -1;
    }
    // The buffers filled while the session waited for its start (up to a pause ago) must not
    // pass for the capture's first frames.
    if (drainBeforeFirstFrame_) {
        drainBeforeFirstFrame_ = false;
        DrainAll();
    }
    if (events_ == nullptr) {
        os::SleepMs(timeoutMs);
        return -1;
    }
    return events_->WaitAny(timeoutMs);
}

const uint8_t* DeviceFrames::ReadyFrame(int channel) {
    if (!acquiring_[static_cast<size_t>(channel)]) return nullptr;
    Channel2255& r = records_[static_cast<size_t>(channel)];
    if (videoCheckGrab2255(sdk_, r) != 3) return nullptr;
    if (Signal(channel)) schedule_.Frame(pictures_, windows_);
    return CurrentFrame2255(r);
}

const uint8_t* DeviceFrames::FirstBuffer(int channel) { return HeldFrame(channel); }

void DeviceFrames::GiveBack(int channel) {
    if (acquiring_[static_cast<size_t>(channel)]) DequeueBuffer2255(sdk_, records_[static_cast<size_t>(channel)]);
}

void DeviceFrames::OnFrameTimeout() {
    os::ConsoleWrite(" ====> Main: No frame grab complete semaphore on all four channels for 1 minute\n");
    os::ConsoleWrite("\n Stopping capture\n");
    logText_(" ====> Main: No frame grab complete semaphore on all four channels for 1 minute\n");
    for (int c = 0; c < kChannels; ++c)
        logText_(Text(" channel check %d\n", videoCheckGrab2255(sdk_, records_[static_cast<size_t>(c)])));
}

void DeviceFrames::Stop() {
    for (int c = 0; c < kChannels; ++c)
        if (acquiring_[static_cast<size_t>(c)]) StopContinuousCapture2255(sdk_, records_[static_cast<size_t>(c)]);
    stopped_ = true;
    if (windows_ == nullptr) return;
    // Channel 1's average plane; the newest frame only when the channel never had one.
    std::vector<uint8_t> plane;
    int rows = 0, cols = 0;
    if (pictures_ != nullptr && pictures_->AveragePlane(0, &plane, &rows, &cols) && rows == rows_ && cols == cols_)
        windows_->FinalDisplay(plane.data());
    else if (Picture() != nullptr)
        windows_->FinalDisplay(Picture());
}

void DeviceFrames::Close() {
    if (!open_) return;
    open_ = false;
    sdk_.S2255_DeviceClose(handle_);
}

}  // namespace grab2255
