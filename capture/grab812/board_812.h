#pragma once
// The 812 board as the session frame's device: the board's set-up calls in order, the frames the
// kit's callback thread delivers, and, in the 16-stream build, every channel's decimated twin.
//
// Frame hand-off. The kit calls the callback on a thread of its own for every frame of every
// channel. The callback copies the frame's luma into the channel's staging buffer under the
// channel's lock and sets the channel's frame event; the main thread, woken by the event, copies
// the staging buffer under the same lock into the channel's newest frame, which alone the
// session, the decimation and the mosaic read. So the callback never writes a buffer the main
// thread or a compression thread is reading, and a frame arriving meanwhile only replaces the
// staged one (the event being manual-reset, the older frame is then lost without a word, as on
// the board).
//
// Fatal set-up failures end the program through os::FatalExit with their code at once; a kit
// code outside 1..255 becomes capture::kExitSdkCode, with the kit's code in the log.
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/capture/decimation.h"
#include "lib/capture/frame_device.h"
#include "capture/grab812/sensoray812_config.h"
#include "platform/grabbers/s812/s812_sdk.h"
#include "base/events.h"

namespace grab812 {

class Board812 : public capture::FrameDevice {
public:
    using Say = std::function<void(const std::string&)>;
    static constexpr int kChannels = grabbers::s812::kChannels;

    // say: console and capture log; logOnly: capture log only.
    Board812(grabbers::s812::S812Sdk& sdk, bool decimated, Say say, Say logOnly);
    ~Board812() override;

    // Start-up: the board count, open, every channel's settings, and in the 16-stream build the
    // decimation set-up and a first reading of every channel's video status (replaced after the
    // warm-up). rows x cols from the configuration's mode.
    void SetUp(const Sensoray812Config& config, int rows, int cols, const std::vector<int>& cameras);
    bool Signal(int channel) const { return signal_[static_cast<size_t>(channel)]; }
    // The channel's newest frame (rows x cols), for the mosaic and the views.
    const uint8_t* Newest(int channel) const { return newest_[static_cast<size_t>(channel)].data(); }

    int Channels() const override { return decimated_ ? 2 * kChannels : kChannels; }
    capture::ChannelFormat Format(int stream) const override;
    void Start() override {}
    // The callbacks registered and started, 32 frames thrown away, then every channel's video
    // status: a camera that came on while the program waited for the start takes part.
    void WarmUp() override;
    void WhileWaiting() override {}
    int WaitFrame(double timeoutMs) override;
    const uint8_t* ReadyFrame(int channel) override;
    void GiveBack(int) override {}
    void OnFrameTimeout() override;
    void Stop() override;
    int TwinStream(int channel) override { return decimated_ && channel < kChannels ? channel + kChannels : -1; }
    const uint8_t* TwinFrame(int channel) override;

    // The decimated copy of the channel's newest frame made last (rows/4 x cols/4).
    int DecimatedRows() const { return decimation_.outRows; }
    int DecimatedCols() const { return decimation_.outCols; }

private:
    [[noreturn]] void Fail(const std::string& message, long code);
    void Check(int32_t result, const char* what, int channel);
    void StartStreams();
    void ThrowAwayFrames();
    void ReadVideoStatus();
    int32_t OnFrame(const uint8_t* buffer, int32_t length, int32_t channel);

    grabbers::s812::S812Sdk& sdk_;
    const bool decimated_;
    Say say_, logOnly_;
    int32_t board_ = 0;
    int rows_ = 0, cols_ = 0;
    std::vector<int> cameras_;
    // Until the status is read every channel counts as having video.
    std::array<bool, kChannels> signal_{true, true, true, true, true, true, true, true};
    std::array<std::mutex, kChannels> stagingLocks_;
    std::array<std::vector<uint8_t>, kChannels> staging_;
    std::array<std::vector<uint8_t>, kChannels> newest_;
    std::array<os::Event, kChannels> frameEvents_;
    std::vector<os::Event*> eventList_;
    capture::DecimationRecord decimation_;
    bool streaming_ = false;
    bool open_ = false;
    double timeoutMs_ = 500.0;
    bool decimatedTimeoutText_ = true;
};

}  // namespace grab812
