#pragma once
// The 2255 as the session frame's device: opens and sets up the four channels, starts their
// acquisition, hands the session each channel's ready buffer and gives it back, and keeps the
// single-frame window fed while it does.
//
// A channel whose acquisition cannot be started takes no further part: it counts as a channel
// without signal, so that a device with no working channel ends the night at once rather than
// waiting for frames that never come. The 60-frame warm-up before the capture waits at most the
// frame time-out per frame, so a dead grabber ends the night instead of hanging it.
#include <array>
#include <functional>
#include <string>

#include "lib/capture/channel_pictures.h"
#include "lib/capture/frame_device.h"
#include "capture/grab2255/single_frame_schedule.h"
#include "common/station/capture_settings.h"
#include "platform/grabbers/s2255/device_2255.h"

namespace grab2255 {

class Windows2255;

class DeviceFrames : public capture::FrameDevice {
public:
    using LogText = std::function<void(const std::string&)>;
    static constexpr int kChannels = 4;

    explicit DeviceFrames(grabbers::s2255::S2255Sdk& sdk);
    ~DeviceFrames() override;

    // Opens the device, sets up channels 0..3 with the settings and starts their acquisition.
    // A device not found or not opened, or a channel that cannot be set up, ends the program
    // (exit 39, or 41..44 for channels 1..4).
    void SetUp(const common::station::CaptureSettings& settings, const std::array<int, 4>& cameras, const LogText& logText);

    // The program's frame size: that of the channels with signal (the last of them), else of
    // the channels set up.
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    bool Signal(int channel) const;
    int ChannelsWithSignal() const;
    // A buffer of channel 0 that the device is not filling (the picture for the windows), or
    // nullptr when the device has filled none since it got them back.
    const uint8_t* Picture();

    void AttachWindows(Windows2255* windows) { windows_ = windows; }
    // The session's copies of each channel's average plane and FF name, for the single frame.
    void AttachPictures(const capture::ChannelPictures* pictures) { pictures_ = pictures; }
    // Called wherever the device waits, so that keys typed into the windows reach the session.
    void SetKeyPump(std::function<void()> pump) { keyPump_ = std::move(pump); }
    // The session's time-out for the warm-up waits.
    void SetFrameTimeout(double ms) { frameTimeoutMs_ = ms; }

    int Channels() const override { return kChannels; }
    capture::ChannelFormat Format(int channel) const override;
    void Start() override;
    void WhileWaiting() override;
    int WaitFrame(double timeoutMs) override;
    const uint8_t* FirstBuffer(int channel) override;
    const uint8_t* ReadyFrame(int channel) override;
    void GiveBack(int channel) override;
    void OnFrameTimeout() override;
    void Stop() override;

    // S2255_DeviceClose (once).
    void Close();

private:
    // How long a picture waits for the device to fill the buffer it is at (clock seconds).
    static constexpr double kHeldFrameWaitSeconds = 1.0;

    // The channel's current buffer once the device has filled it (it is then the program's
    // until given back), waiting up to kHeldFrameWaitSeconds; nullptr without one.
    const uint8_t* HeldFrame(int channel);
    void Drain(int channel);
    void DrainAll();
    bool WarmUp(double timeoutMs);
    void Pump() {
        if (keyPump_) keyPump_();
    }

    grabbers::s2255::S2255Sdk& sdk_;
    grabbers::s2255::S2255Handle handle_ = 0;
    bool open_ = false;
    std::array<grabbers::s2255::Channel2255, kChannels> records_;
    std::array<bool, kChannels> acquiring_{};
    std::array<int, kChannels> cameras_{};
    grabbers::s2255::AcquireEvents* events_ = nullptr;
    int rows_ = 0, cols_ = 0;
    LogText logText_;
    Windows2255* windows_ = nullptr;
    std::function<void()> keyPump_;
    double frameTimeoutMs_ = 60000.0;
    bool warmUpFailed_ = false;  // the first frame wait then reports the time-out
    bool drainBeforeFirstFrame_ = false;
    bool stopped_ = false;

    const capture::ChannelPictures* pictures_ = nullptr;
    SingleFrameSchedule schedule_{kChannels, [this](int c) { return Signal(c); }};
};

}  // namespace grab2255
