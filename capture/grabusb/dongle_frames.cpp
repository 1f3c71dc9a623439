/*
 * Serves a set of USB video devices to the capture session as its frame source. UsedDongleLines
 * picks the configured lines, and the constructor gives each one a Channel. SetUp names every
 * device, sets it up, grabs a test frame from it and fixes the frame size from the first device
 * with a frame. After Start resets the silence clocks, the session alternates WaitFrame, which
 * polls the devices and marks channels as pending, with ReadyFrame, which reads the pending frame
 * and turns it into grey. The pump callback runs during the polling so that keys are served while
 * frames are awaited.
 */
#include "capture/grabusb/dongle_frames.h"

#include <cstdio>

#include "lib/capture/exit_codes.h"
#include "common/text/text_lines.h"
#include "base/clock.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::station::CaptureDeviceSlots;
using common::station::CaptureSettings;

namespace grabusb {


using grabbers::video::DongleGreyFrame;
using grabbers::video::GrabDongleFrame;
using grabbers::video::ReadDongleFrame;
using grabbers::video::videoDeviceSetup;

namespace {
// A device without a frame this long gets a log line (again every such period).
constexpr double kDeviceSilenceSeconds = 120.0;
}  // namespace

std::vector<DongleLine> UsedDongleLines(const CaptureSettings& settings, int devices) {
    std::vector<DongleLine> lines;
    // At most CaptureDeviceSlots lines are looked at, even when there are more devices.
    const int count = devices < CaptureDeviceSlots ? devices : CaptureDeviceSlots;
    for (int k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (settings.camera[i] < 0) continue;
        lines.push_back({k, settings.deviceIndex[i], settings.camera[i]});
    }
    return lines;
}

DongleFrames::DongleFrames(grabbers::video::VideoKit& kit, const CaptureSettings& settings,
                           std::vector<DongleLine> lines)
    : kit_(kit), settings_(settings), lines_(std::move(lines)), channels_(lines_.size()) {}

void DongleFrames::SetUp(const Say& console, const Say& both, double pause) {
    // Every device knows its camera before the first one delivers frames (a simulated sky is made
    // at the first frame, for the cameras named by then).
    for (const DongleLine& line : lines_) kit_.NameCamera(line.deviceNumber, line.camera);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const DongleLine& line = lines_[i];
        Channel& c = channels_[i];
        c.device.camera = line.camera;
        both(common::text::Format(" Video device %d is named %s\n", line.deviceNumber, kit_.DeviceName(line.deviceNumber).c_str()));
        // A return of 0 means the set-up failed, and it ends the program.
        if (videoDeviceSetup(kit_, c.device, settings_, line.deviceNumber, both) == 0) {
            os::FatalExit(common::text::Format(" ====> ERROR: Unable to set up video device %d \n", line.deviceNumber),
                          capture::kExitDeviceSetup, pause);
        }
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        const DongleLine& line = lines_[i];
        Channel& c = channels_[i];
        // A device without a test frame keeps signal false, so WaitFrame never polls it and
        // ReadyFrame returns null for it.
        if (GrabDongleFrame(kit_, c.device, console) == 0) {
            both(common::text::Format(" ====> ERROR: NO VIDEO SIGNAL for video device %d  (cam# %d)\n", line.deviceNumber,
                        line.camera));
            continue;
        }
        both(common::text::Format(" ====> Video signal on for video device %d  (cam# %d)\n", line.deviceNumber, line.camera));
        // The first channel with a frame fixes rows_ and cols_ for all the later ones.
        if (reference_ < 0) {
            reference_ = static_cast<int>(i);
            rows_ = c.device.rows;
            cols_ = c.device.cols;
        }
        if (c.device.rows == rows_ && c.device.cols == cols_) {
            c.signal = true;
            both(common::text::Format(" ====> Video size %d x %d for device %d \n", rows_, cols_, line.deviceNumber));
            // The grey buffer holds rows x cols bytes and is filled from the test frame, so Grey
            // and FirstBuffer have a frame before the capture starts.
            c.grey.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), 0);
            DongleGreyFrame(c.device, c.grey.data());
        } else {
            // Its frames would not fit the program's frame buffers: it takes no part.
            both(common::text::Format(" ====> ERROR: Video size %d x %d for device %d does not match previous device\n",
                        c.device.rows, c.device.cols, line.deviceNumber));
        }
    }
    // No device delivered a test frame.
    if (reference_ < 0)
        os::FatalExit(" ====> ERROR: Could not set nrows or ncols, exiting program\n", capture::kExitNoFrameSize, pause);
}

bool DongleFrames::Signal(int channel) const {
    return channel >= 0 && channel < Channels() && channels_[static_cast<size_t>(channel)].signal;
}

const uint8_t* DongleFrames::Grey(int channel) const {
    if (!Signal(channel)) return nullptr;
    return channels_[static_cast<size_t>(channel)].grey.data();
}

long DongleFrames::FramesRead(int channel) const {
    return channel >= 0 && channel < Channels() ? channels_[static_cast<size_t>(channel)].frames : 0;
}

capture::ChannelFormat DongleFrames::Format(int channel) const {
    return {rows_, cols_, Signal(channel)};
}

void DongleFrames::Start() {
    const double now = os::ClockSeconds();
    for (Channel& c : channels_) c.lastFrame = now;
}

void DongleFrames::WhileWaiting() {
    // Frames that come while the capture waits to start are read and dropped.
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].signal && kit_.IsFrameNew(channels_[i].device.deviceNumber)) channels_[i].pending = false;
    if (pump_) pump_();
}

int DongleFrames::WaitFrame(double timeoutMs) {
    const double start = os::ClockSeconds();
    for (;;) {
        // Channels marked on an earlier pass are handed out first, lowest index first, before the
        // devices are polled again.
        for (size_t i = 0; i < channels_.size(); ++i)
            if (channels_[i].pending) return static_cast<int>(i);
        const double now = os::ClockSeconds();
        bool any = false;
        for (size_t i = 0; i < channels_.size(); ++i) {
            Channel& c = channels_[i];
            if (!c.signal) continue;
            if (kit_.IsFrameNew(c.device.deviceNumber)) {
                c.pending = true;
                c.lastFrame = now;
                any = true;
            } else if (now - c.lastFrame > kDeviceSilenceSeconds) {
                if (log_)
                    log_(common::text::Format(" ====> No frame grab complete signal on camera %li for 2 minutes\n",
                                static_cast<long>(c.device.camera)));
                c.lastFrame = now;
            }
        }
        // The pump runs at most once every 20 ms, however fast the loop turns.
        if (now - lastPump_ > 0.02) {
            lastPump_ = now;
            if (pump_) pump_();
        }
        // A new frame loops back at once, so the pending check returns it without sleeping or
        // timing out.
        if (any) continue;
        // The timeout is counted in milliseconds from the start of this call; -1 tells the session
        // that no frame came.
        if ((now - start) * 1000.0 > timeoutMs) return -1;
        os::SleepMs(0.5);
    }
}

const uint8_t* DongleFrames::ReadyFrame(int channel) {
    if (!Signal(channel)) return nullptr;
    Channel& c = channels_[static_cast<size_t>(channel)];
    // Without a pending frame, nothing is read from the device.
    if (!c.pending) return nullptr;
    c.pending = false;
    ReadDongleFrame(kit_, c.device);
    DongleGreyFrame(c.device, c.grey.data());
    ++c.frames;
    return c.grey.data();
}

// Before the first captured frame, this is the test frame that SetUp stored.
const uint8_t* DongleFrames::FirstBuffer(int channel) { return Grey(channel); }

void DongleFrames::OnFrameTimeout() {
    const std::string a = " ====> No frame grab complete signal on all cameras for 2 minutes\n";
    const std::string b = "\n Stopping capture\n";
    if (log_) log_(a + b);
    os::ConsoleWrite(a + b);
}

void DongleFrames::Stop() {
    // Only the first call stops the devices; later calls return at once.
    if (stopped_) return;
    stopped_ = true;
    for (const DongleLine& line : lines_) kit_.StopDevice(line.deviceNumber);
}

}  // namespace grabusb
