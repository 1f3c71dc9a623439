/*
 * Paces and draws one device's simulated sky. The constructor fixes the start in clock seconds and
 * in UT and builds one SkyChannel per camera, all sharing one noise pool. The timing methods turn
 * frame numbers into clock times at frameRate. RenderFrame hands the drawing to the channel and
 * appends the meteors that started in that frame to the truth log.
 */
#include "platform/grabbers/sky/sky_source.h"

#include <cmath>

#include "base/clock.h"

namespace grabbers::sky {

SkySource::SkySource(SkyConfig config, int64_t startUnixMs) : config_(std::move(config)) {
    // A non-positive rate becomes 30, so the divisions by frameRate below never divide by zero. An
    // empty camera list becomes camera 1, so FrameUnixMs always has a front channel.
    if (config_.frameRate <= 0.0) config_.frameRate = 30.0;
    if (config_.cameras.empty()) config_.cameras.push_back(1);
    auto noise = std::make_shared<const SkyNoisePool>(config_);
    startClockSeconds_ = os::ClockSeconds();
    // A negative start means the sky starts at the current UT.
    startUnixMs_ = (startUnixMs >= 0) ? startUnixMs : os::UnixMillisecondsUTC();
    for (int c = 0; c < config_.Channels(); ++c)
        channels_.push_back(std::make_unique<SkyChannel>(config_, c, startUnixMs_, noise));
}

int64_t SkySource::FrameUnixMs(int64_t n) const { return channels_.front()->FrameUnixMs(n); }

int64_t SkySource::DueFrame() const {
    double elapsed = os::ClockSeconds() - startClockSeconds_;
    // At 30 frames per second, 0.05 s after the start gives floor(1.5), which is frame 1.
    return static_cast<int64_t>(std::floor(elapsed * config_.frameRate));
}

void SkySource::WaitForFrame(int64_t n) const {
    double dueSeconds = startClockSeconds_ + static_cast<double>(n) / config_.frameRate;
    double waitMs = (dueSeconds - os::ClockSeconds()) * 1000.0;
    if (waitMs > 0.0) os::SleepMs(waitMs);
}

double SkySource::SecondsUntilFrame(int64_t n) const {
    return startClockSeconds_ + static_cast<double>(n) / config_.frameRate - os::ClockSeconds();
}

bool SkySource::RenderFrame(int channel, int64_t n, uint8_t* dst) {
    std::vector<SkyMeteorTruth> started;
    channels_.at(static_cast<size_t>(channel))->Render(n, dst, &started);
    if (started.empty() || config_.truthLogPath.empty()) return true;
    // The lock covers only the log appends and truthError_, so channels draw in parallel and only
    // frames in which meteors start wait for each other. A later failure overwrites an earlier
    // error.
    std::lock_guard<std::mutex> guard(truthLock_);
    bool ok = true;
    for (const auto& m : started) {
        std::string error;
        if (!AppendSkyTruth(config_.truthLogPath, m, &error)) {
            truthError_ = error;
            ok = false;
        }
    }
    return ok;
}

std::string SkySource::TruthLogError() const {
    std::lock_guard<std::mutex> guard(truthLock_);
    return truthError_;
}

std::vector<SkyStar> SkySource::StarsAt(int channel, int64_t n) {
    return channels_.at(static_cast<size_t>(channel))->StarsAt(n);
}

SkyPlate SkySource::PlateAt(int channel, int64_t n) const {
    // The plate is computed afresh from the config at the frame's UT, not taken from the channel.
    return SkyChannelPlate(config_, channel, FrameUnixMs(n));
}

}  // namespace grabbers::sky
