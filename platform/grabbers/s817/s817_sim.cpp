/*
 * Simulates a sixteen-channel 817 grabber behind the S817Sdk calls, with its fault settings read
 * from the environment. Each call first goes through Result, which applies the injected failure
 * and journals the call. Only after that are device, channel and state checked. A channel has to
 * be opened, then put in video mode, then in capture mode. The first channel to reach capture mode
 * builds one sky shared by every channel. BlockDone queues the frames that have come due and names
 * one channel at a time. GetBuffer renders that channel's named frame into its own image and lends
 * it under a handle, and ReleaseBuffer takes it back. All channel and counter state is guarded by
 * lock_.
 */
#include "platform/grabbers/s817/s817_sim.h"

#include <algorithm>
#include <cstring>

#include "common/text/text_lines.h"
#include "base/clock.h"

namespace grabbers::s817 {

// By default every channel has a signal, and channel c uses camera c (1..16).
SimS817Settings::SimS817Settings() {
    signal.fill(true);
    for (int c = 0; c < kChannels; ++c) cameras[static_cast<size_t>(c)] = c + 1;
}

SimS817Settings SimS817SettingsFromEnvironment(const std::array<int, kChannels>& cameras, std::string* problems) {
    SimS817Settings s;
    s.cameras = cameras;
    s.sky = sky::ApplySkyEnvironment(s.sky);
    s.failure = sky::SimEnvFailure("ORVI_S817_SIM_FAIL", "ORVI_S817_SIM_FAIL_CODE", problems);
    // Channels in the list count from 1, so channel 2 clears signal[1]. A number outside 1..16 is
    // named in *problems and ignored.
    for (long long c : sky::SimEnvList("ORVI_S817_SIM_NO_SIGNAL", problems)) {
        if (c >= 1 && c <= kChannels) s.signal[static_cast<size_t>(c - 1)] = false;
        else if (problems) *problems += "ORVI_S817_SIM_NO_SIGNAL: no channel " + std::to_string(c) + "\n";
    }
    // v is reused for each setting. A field changes only when SimEnvInt returns true.
    long long v = 0;
    if (sky::SimEnvInt("ORVI_S817_SIM_STALL_AFTER", &v, problems)) s.stallAfterBuffers = v;
    std::string gap = sky::SimEnvText("ORVI_S817_SIM_GAP");
    // "12:250" gives gapAfterBuffer 12 and gapMs 250. Without a colon the defaults stay.
    // Unreadable numbers become 0 through atoll/atof and are not reported.
    if (size_t colon = gap.find(':'); colon != std::string::npos) {
        s.gapAfterBuffer = std::atoll(gap.substr(0, colon).c_str());
        s.gapMs = std::atof(gap.c_str() + colon + 1);
    }
    if (sky::SimEnvInt("ORVI_S817_SIM_BAD_CHANNEL", &v, problems)) s.badChannel = static_cast<int32_t>(v);
    if (sky::SimEnvInt("ORVI_S817_SIM_JPEG", &v, problems)) s.jpeg = v != 0;
    if (sky::SimEnvInt("ORVI_S817_SIM_BUFFER_BYTES", &v, problems)) s.bufferBytes = static_cast<int32_t>(v);
    // A rate of 0 or below is ignored, so the default of 30 stays.
    if (sky::SimEnvInt("ORVI_S817_SIM_FPS", &v, problems) && v > 0) s.frameRate = static_cast<double>(v);
    s.journalPath = sky::SimEnvText("ORVI_S817_SIM_JOURNAL");
    return s;
}

// journal_ reads settings_.journalPath, which is valid because settings_ is declared before
// journal_ and so is already filled.
SimS817::SimS817(SimS817Settings settings) : settings_(std::move(settings)), journal_(settings_.journalPath) {}

// The failure matches on the call name and channel only. The code is journalled when journal is
// true or when the call fails, so the per-frame calls appear in the journal only on failure.
int32_t SimS817::Result(const char* call, int32_t channel, const std::string& arguments, bool journal) {
    int32_t code = settings_.failure.Matches(call, channel) ? settings_.failure.code : 0;
    if (journal || code != 0) journal_.Add(std::string(call) + "(" + arguments + ") = " + std::to_string(code));
    return code;
}

// Only device 1 and channels 1..16 are accepted, and channel c maps to slot c - 1.
SimS817::Channel* SimS817::Find(int32_t device, int32_t channel) {
    if (device != 1 || channel < 1 || channel > kChannels) return nullptr;
    return &channels_[static_cast<size_t>(channel - 1)];
}

// The injected failure is returned before the arguments are checked, so it wins even for a bad
// channel.
int32_t SimS817::S817_OpenChannel(int32_t device, int32_t channel, const int32_t* settings) {
    int32_t code = Result("S817_OpenChannel", channel, common::text::Format("%d, %d, settings", device, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    if (c == nullptr || settings == nullptr) return 2;
    c->open = true;
    return 0;
}

int32_t SimS817::S817_SetVideoMode(int32_t device, int32_t channel, const int32_t* settings) {
    int32_t code = Result("S817_SetVideoMode", channel, common::text::Format("%d, %d, settings", device, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    if (c == nullptr || !c->open || settings == nullptr) return 2;
    c->videoMode = true;
    return 0;
}

// The pointer is at the record's eighth word, so the five words journalled are the last five of
// the twelve.
int32_t SimS817::S817_SetCaptureMode(int32_t device, int32_t channel, const int32_t* settings) {
    int32_t code = Result("S817_SetCaptureMode", channel,
                          settings == nullptr ? common::text::Format("%d, %d, null", device, channel)
                                              : common::text::Format("%d, %d, {%d, %d, %d, %d, %d}", device, channel,
                                                                     settings[0], settings[1], settings[2], settings[3],
                                                                     settings[4]));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    if (c == nullptr || !c->videoMode || settings == nullptr) return 2;
    // The sky is built once, at 640 x 480 and the set frame rate. nextFrame_ starts after the
    // frame already due, so frames from before capture are never queued.
    if (!sky_) {
        sky::SkyConfig config = settings_.sky;
        config.rows = kRows;
        config.cols = kCols;
        config.frameRate = settings_.frameRate;
        config.cameras.assign(settings_.cameras.begin(), settings_.cameras.end());
        sky_ = std::make_unique<sky::SkySource>(config);
        nextFrame_ = sky_->DueFrame() + 1;
    }
    // Channels that enter capture mode later join the same sky and the same frame count.
    c->capturing = true;
    return 0;
}

// Every frame that has come due since the last look makes a buffer of every capturing channel
// ready; a channel's ready buffer not yet named is overwritten by the newer one.
void SimS817::QueueDueFrames() {
    if (!sky_) return;
    int64_t due = sky_->DueFrame();
    // During a gap, due frames are skipped instead of queued. They are not delivered once the gap
    // ends.
    if (os::ClockSeconds() < gapUntil_) {
        nextFrame_ = due + 1;
        return;
    }
    for (; nextFrame_ <= due; ++nextFrame_) {
        for (int i = 0; i < kChannels; ++i) {
            Channel& c = channels_[static_cast<size_t>(i)];
            if (!c.capturing) continue;
            // A channel that is already ready keeps its one place in ready_, and the older frame
            // counts as lost. For example, frames 10 and 11 due with nothing taken leave the
            // channel once in ready_, with readyFrame 11 and lost raised by 1.
            if (c.readyFrame >= 0) {
                ++c.lost;
            } else {
                ready_.push_back(i);
            }
            c.readyFrame = nextFrame_;
        }
    }
}

int32_t SimS817::S817_BlockDone(int32_t device, int32_t timeoutMs, int32_t& channel, int32_t& flags) {
    // The channel -1 passed here matches a failure only when that failure names no channel.
    int32_t code = Result("S817_BlockDone", -1, common::text::Format("%d, %d, channel, flags", device, timeoutMs), false);
    if (code != 0) return code;
    const double deadline = os::ClockSeconds() + timeoutMs / 1000.0;
    for (;;) {
        double wait = 0.0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (device != 1) return 2;
            // The stall is checked before frames are queued, so a stalled grabber neither queues
            // nor names buffers.
            bool stalled = settings_.stallAfterBuffers >= 0 && named_ >= settings_.stallAfterBuffers;
            if (!stalled) QueueDueFrames();
            if (!stalled && !ready_.empty()) {
                ++named_;
                // On every 50th naming (50, 100, ...) the configured channel is returned instead.
                // ready_ is not touched, so the real buffer is named on the next call.
                if (settings_.badChannel != 0 && named_ % 50 == 0) {
                    channel = settings_.badChannel;
                    flags = kBmpReady;
                    return 0;
                }
                int i = ready_.front();
                ready_.pop_front();
                Channel& c = channels_[static_cast<size_t>(i)];
                // readyFrame is cleared so the channel's next due frame puts it back in ready_.
                c.namedFrame = c.readyFrame;
                c.readyFrame = -1;
                channel = i + 1;
                flags = kBmpReady | (settings_.jpeg ? kJpegReady : 0);
                // named_ - 1 is the zero-based number of this buffer. With GAP=12:250 the pause
                // starts as the thirteenth buffer is named, and buffers already in ready_ can
                // still be named during it.
                if (named_ - 1 == settings_.gapAfterBuffer && settings_.gapMs > 0.0)
                    gapUntil_ = os::ClockSeconds() + settings_.gapMs / 1000.0;
                return 0;
            }
            double left = deadline - os::ClockSeconds();
            if (left <= 0.0) return 1;  // no buffer in time
            // The wait is until the next frame is due, at least 0.5 ms and at most what is left.
            // Without a sky it is the whole remaining time. The sleep happens outside the lock, so
            // other calls can go ahead.
            double untilNext = sky_ ? sky_->SecondsUntilFrame(nextFrame_) : left;
            wait = std::clamp(untilNext, 0.0005, left);
        }
        os::SleepMs(wait * 1000.0);
    }
}

int32_t SimS817::S817_GetBuffer(int32_t device, int32_t channel, S817BufferRecord& record, int32_t kind) {
    int32_t code = Result("S817_GetBuffer", channel, common::text::Format("%d, %d, record, %d", device, channel, kind), false);
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    // A buffer can be fetched only after BlockDone has named the channel and while it is
    // capturing.
    if (c == nullptr || !c->capturing || c->namedFrame < 0) return 2;
    if (kind == kKindJpeg) {
        // A JPEG buffer is 64 bytes of 0xFF in one shared vector, with handle -1. It is not
        // counted as lent.
        jpeg_.assign(64, 0xFF);
        record = {-1, jpeg_.data(), static_cast<int32_t>(jpeg_.size())};
        return 0;
    }
    if (kind != kKindBmp) return 2;
    if (c->lentHandle != 0) return 8;  // the previous buffer was never released
    // The image always holds at least one full frame, so RenderFrame has room. The record reports
    // bufferBytes, which is at least 1: with 1000 it reports 1000 bytes of a 307,200-byte image. A
    // channel without a signal stays all zeros.
    size_t bytes = static_cast<size_t>(std::max<int32_t>(settings_.bufferBytes, 1));
    c->image.assign(std::max(bytes, static_cast<size_t>(kFrameBytes)), 0);
    if (settings_.signal[static_cast<size_t>(channel - 1)]) sky_->RenderFrame(channel - 1, c->namedFrame, c->image.data());
    // Handles start at 1, so 0 can stand for "none lent".
    c->lentHandle = nextHandle_++;
    record = {c->lentHandle, c->image.data(), static_cast<int32_t>(bytes)};
    ++lent_;
    return 0;
}

int32_t SimS817::S817_ReleaseBuffer(int32_t device, int32_t channel, int32_t handle, int32_t kind) {
    int32_t code = Result("S817_ReleaseBuffer", channel,
                          common::text::Format("%d, %d, %d, %d", device, channel, handle, kind), false);
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    if (c == nullptr) return 2;
    // Releasing a JPEG buffer always succeeds and does not affect the BMP lending.
    if (kind == kKindJpeg) return 0;
    if (c->lentHandle == 0 || c->lentHandle != handle) return 2;
    c->lentHandle = 0;
    // namedFrame is cleared as well, so the next GetBuffer needs a new BlockDone.
    c->namedFrame = -1;
    ++released_;
    return 0;
}

// Closing resets every field of the channel, its lost count included, and takes its entry (slot
// channel - 1) out of ready_.
int32_t SimS817::S817_CloseChannel(int32_t device, int32_t channel) {
    int32_t code = Result("S817_CloseChannel", channel, common::text::Format("%d, %d", device, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(device, channel);
    if (c == nullptr || !c->open) return 2;
    *c = Channel{};
    ready_.erase(std::remove(ready_.begin(), ready_.end(), channel - 1), ready_.end());
    return 0;
}

int64_t SimS817::BuffersLent() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lent_;
}

int64_t SimS817::BuffersReleased() const {
    std::lock_guard<std::mutex> guard(lock_);
    return released_;
}

// The channel counts from 1. A value outside 1..16 makes at() throw std::out_of_range.
int64_t SimS817::BuffersLost(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channels_.at(static_cast<size_t>(channel - 1)).lost;
}

}  // namespace grabbers::s817
