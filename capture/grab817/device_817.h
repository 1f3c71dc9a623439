#pragma once
// The 817 as the session frame's device: the sixteen channels opened at set-up, their video and
// capture modes set when the capture starts, then one ready buffer per call: block done, the
// buffer fetched, copied and released at once (only the main thread talks to the kit).
//
// What the kit hands back is checked before use: a channel outside 1..16 is logged and passed
// over, a buffer smaller than a frame is logged, released and dropped. A block-done time-out or
// a buffer that cannot be fetched ends the capture (the night is then finished normally).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lib/capture/frame_device.h"
#include "platform/grabbers/s817/s817_sdk.h"

namespace grab817 {

class Device817 : public capture::FrameDevice {
public:
    using Say = std::function<void(const std::string&)>;
    static constexpr int kChannels = grabbers::s817::kChannels;

    Device817(grabbers::s817::S817Sdk& sdk, Say say);

    // Opens channels 1..16; a failure ends the program with the kit's code (15 s pause).
    void SetUp();
    // Closes channels 1..16 (the end of the night); a failure is only reported.
    void Close();
    const uint8_t* Newest(int stream) const { return frames_[static_cast<size_t>(stream)].data(); }

    int Channels() const override { return kChannels; }
    capture::ChannelFormat Format(int) const override { return {grabbers::s817::kRows, grabbers::s817::kCols, true}; }
    void Start() override {}
    void WhileWaiting() override {}
    int WaitFrame(double timeoutMs) override;
    const uint8_t* ReadyFrame(int stream) override;
    void GiveBack(int) override {}
    void OnFrameTimeout() override;
    void Stop() override {}

private:
    [[noreturn]] void Fail(const std::string& message, long code);
    void StartCapture();

    grabbers::s817::S817Sdk& sdk_;
    Say say_;
    grabbers::s817::S817Settings settings_;
    std::array<std::vector<uint8_t>, kChannels> frames_;
    bool capturing_ = false;
    bool opened_ = false;
    std::string endMessage_;  // why the last wait gave no frame
};

}  // namespace grab817
