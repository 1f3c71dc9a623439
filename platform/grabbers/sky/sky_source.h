#pragma once
// The simulated sky of one device: every channel's frames, paced by the suite's clock, and the
// truth log of the meteors drawn.
//
// Frame n of every channel is due at the sky's start plus n / frameRate (clock time). A device
// asks for the frame that is due (DueFrame), or waits for the next one (WaitForFrame), and draws
// it (RenderFrame). A consumer that falls behind skips frames as a real camera would: the frames
// it never asks for are never drawn, and a meteor drawn in none of them is not in the truth log.
//
// Thread safety: RenderFrame may be called for different channels from different threads at
// once; one channel must not be drawn from two threads at the same time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/grabbers/sky/sky_channel.h"
#include "platform/grabbers/sky/sky_config.h"

namespace grabbers::sky {

class SkySource {
public:
    // Builds every channel (the noise pool is drawn here). The sky starts at the clock's now,
    // or at startUnixMs when given (tests that need the same frames twice).
    explicit SkySource(SkyConfig config, int64_t startUnixMs = -1);

    const SkyConfig& Config() const { return config_; }
    int Channels() const { return config_.Channels(); }
    int64_t StartUnixMs() const { return startUnixMs_; }
    int64_t FrameUnixMs(int64_t n) const;

    // Index of the newest frame whose time has come (-1 before the first).
    int64_t DueFrame() const;
    // Sleeps (through the clock) until frame n is due.
    void WaitForFrame(int64_t n) const;
    // Clock seconds until frame n is due (0 or less once it is).
    double SecondsUntilFrame(int64_t n) const;

    // Draws frame n of a channel into dst (rows x cols bytes) and logs the meteors that start
    // in it. False only when the truth log cannot be written (the frame is drawn all the same).
    bool RenderFrame(int channel, int64_t n, uint8_t* dst);

    // The truth log's last write error, if any.
    std::string TruthLogError() const;

    // The stars drawn for frame n of a channel, and the channel's plate at that frame's time.
    std::vector<SkyStar> StarsAt(int channel, int64_t n);
    SkyPlate PlateAt(int channel, int64_t n) const;

private:
    SkyConfig config_;
    int64_t startUnixMs_;
    double startClockSeconds_;
    std::vector<std::unique_ptr<SkyChannel>> channels_;
    mutable std::mutex truthLock_;
    std::string truthError_;
};

}  // namespace grabbers::sky
