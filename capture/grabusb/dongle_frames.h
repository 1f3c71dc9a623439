#pragma once
// The USB dongles of DonglesConfig.txt as the session frame's device. Channel i is the i-th
// device line (among the lines 0..count-1, count the number of video devices, at most 8) whose
// camera is 0 or more.
//
// Set-up sets every channel's device up and tests it for a frame: the first device with a frame
// sets the program's frame size; a device without a frame, or of another size than that, takes
// no part in the capture (no signal), and the others capture.
//
// Frames are found by polling every device with signal; each pass hands the session the lowest
// channel with a new frame, the others at the following passes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/capture/frame_device.h"
#include "common/station/capture_settings.h"
#include "platform/grabbers/video/dongle_device.h"
#include "platform/grabbers/video/video_kit.h"

namespace grabusb {

struct DongleLine {
    int line = 0;          // index of the device line (0..7)
    int deviceNumber = 0;  // the kit's device
    int camera = 0;
};

// The used device lines: lines 0..min(devices, 8)-1 with a camera of 0 or more.
std::vector<DongleLine> UsedDongleLines(const common::station::CaptureSettings& settings, int devices);

class DongleFrames : public capture::FrameDevice {
public:
    using Say = std::function<void(const std::string&)>;

    DongleFrames(grabbers::video::VideoKit& kit, const common::station::CaptureSettings& settings, std::vector<DongleLine> lines);

    // Sets up every channel's device and tests it for signal. A device that cannot be set up ends
    // the program (exit 25), as does a set-up where no device delivered a frame (exit 26).
    void SetUp(const Say& console, const Say& both, double fatalPauseSeconds);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    int Reference() const { return reference_; }  // the first channel with signal
    bool Signal(int channel) const;
    const DongleLine& Line(int channel) const { return lines_[static_cast<size_t>(channel)]; }
    // The channel's newest grey frame (rows x cols), or null before its first.
    const uint8_t* Grey(int channel) const;
    long FramesRead(int channel) const;

    // Called while the device polls (about every 20 ms), so that keys reach the session.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // Where the device's capture-log lines go.
    void SetLog(Say log) { log_ = std::move(log); }

    int Channels() const override { return static_cast<int>(lines_.size()); }
    capture::ChannelFormat Format(int channel) const override;
    void Start() override;
    void WhileWaiting() override;
    int WaitFrame(double timeoutMs) override;
    const uint8_t* ReadyFrame(int channel) override;
    const uint8_t* FirstBuffer(int channel) override;
    void GiveBack(int) override {}
    void OnFrameTimeout() override;
    void Stop() override;

private:
    struct Channel {
        grabbers::video::DongleDevice device;
        bool signal = false;
        bool pending = false;
        double lastFrame = 0.0;
        long frames = 0;
        std::vector<uint8_t> grey;
    };

    grabbers::video::VideoKit& kit_;
    common::station::CaptureSettings settings_;
    std::vector<DongleLine> lines_;
    std::vector<Channel> channels_;
    int rows_ = 0, cols_ = 0;
    int reference_ = -1;
    bool stopped_ = false;
    std::function<void()> pump_;
    Say log_;
    double lastPump_ = 0.0;
};

}  // namespace grabusb
