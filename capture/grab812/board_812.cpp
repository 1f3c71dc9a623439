/*
 * Drives the 812 board through one capture run. SetUp counts and opens the board and programs
 * every channel. The first WaitFrame registers and starts the per-channel callbacks and discards a
 * warm-up batch; each later WaitFrame hands one channel's fresh luma frame to the caller. OnFrame
 * runs on the kit's thread and touches only staging_ and frameEvents_, while everything else runs
 * on the caller's thread. Stop undoes streaming and then opening, skipping whatever is already
 * undone.
 */
#include "capture/grab812/board_812.h"

#include <cstring>

#include "lib/capture/exit_codes.h"
#include "common/text/text_lines.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace grab812 {


namespace s812 = grabbers::s812;

Board812::Board812(s812::S812Sdk& sdk, bool decimated, Say say, Say logOnly)
    : sdk_(sdk), decimated_(decimated), say_(std::move(say)), logOnly_(std::move(logOnly)) {
    // eventList_ holds the addresses of frameEvents_ in channel order, so the index os::WaitAny
    // returns is the channel number; the pointers point into a fixed array member of this object.
    for (auto& e : frameEvents_) eventList_.push_back(&e);
}

Board812::~Board812() {
    // Either flag alone is enough to call Stop, which then does only the steps still pending.
    if (streaming_ || open_) Stop();
}

void Board812::Fail(const std::string& message, long code) {
    // SdkExitCode maps a kit code to an exit code; when the two differ, the kit's own code goes
    // only to the log, and the program ends with no pause.
    int exitCode = capture::SdkExitCode(code);
    if (exitCode != code)
        logOnly_(common::text::Format(" ====> The Sensoray 812 library's code %ld cannot be an exit code: exit code %d\n", code,
                        exitCode));
    os::FatalExit(message, exitCode, 0.0);
}

void Board812::Check(int32_t result, const char* what, int channel) {
    // Zero is the kit's success result; any other value ends the program with that value as the
    // kit code.
    if (result == 0) return;
    Fail(common::text::Format(" ====> ERROR %d: Could not %s for Sensoray 812 channel %d\n", result, what, channel), result);
}

void Board812::SetUp(const Sensoray812Config& config, int rows, int cols, const std::vector<int>& cameras) {
    board_ = config.board;
    rows_ = rows;
    cols_ = cols;
    cameras_ = cameras;
    // Both buffers of each channel are sized rows x cols and filled with 64, so Newest and
    // ReadyFrame have a full frame to show before any callback arrives.
    const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    for (int c = 0; c < kChannels; ++c) {
        staging_[static_cast<size_t>(c)].assign(pixels, 64);
        newest_[static_cast<size_t>(c)].assign(pixels, 64);
    }

    int32_t count = 0;
    // The board count is read before opening so the configured board number can be checked: with 2
    // boards, only 0 and 1 pass.
    if (int32_t r = sdk_.S812_GetNumDevices(count))
        Fail(common::text::Format(" ====> ERROR %d: Could not get number of Sensoray 812 boards\n", r), r);
    say_(common::text::Format(" There are %d Sensoray 812 boards in this computer\n", count));
    if (count <= 0) Fail("/n ====> ERROR: No Sensoray 812 boards found \n\n", capture::kExitNoBoard);
    if (board_ < 0 || board_ > count - 1)
        Fail(common::text::Format("/n Config file board # %d out of bounds [0,%d] \n\n", board_, count - 1), capture::kExitBoardNumber);
    if (int32_t r = sdk_.S812_OpenBoard(board_))
        Fail(common::text::Format(" ====> ERROR %d: Could not initialize Sensoray 812 board %d\n", r, board_), r);
    open_ = true;
    say_(common::text::Format(" Sensoray 812 board %d opened\n", board_));
    os::SleepMs(250.0);

    struct Level {
        int32_t item, value;
        const char* name;
    };
    const Level levels[4] = {{s812::kLevelContrast, config.contrast, "contrast"},
                             {s812::kLevelSaturation, config.saturation, "saturation"},
                             {s812::kLevelBrightness, config.brightness, "brightness"},
                             {s812::kLevelHue, config.hue, "hue"}};
    for (int c = 0; c < kChannels; ++c) {
        Check(sdk_.S812_SetVidSys(config.videoSystem, board_, c), "set video signal setting", c);
        Check(sdk_.S812_SetVidSize(config.resolutionMode, board_, c), "set video resolution", c);
        for (const Level& l : levels)
            Check(sdk_.S812_SetLevel(l.item, l.value, board_, c), (std::string("set ") + l.name).c_str(), c);
        // The levels are read back only after all four are set, so the log line shows what the
        // board holds; a failed read ends the program like a failed set.
        int32_t readBack[4] = {};
        for (int i = 0; i < 4; ++i)
            Check(sdk_.S812_GetLevel(levels[i].item, readBack[i], board_, c), (std::string("get ") + levels[i].name).c_str(), c);
        logOnly_(common::text::Format(" SetLevel settings chan %d for contrast, saturation, brightness, hue = %d  %d  %d  %d\n", c,
                        readBack[0], readBack[1], readBack[2], readBack[3]));
        Check(sdk_.S812_SetColorSpace(0, board_, c), "set colorspace", c);
        say_(common::text::Format(" Channel %d video system set\n", c));
    }
    os::SleepMs(250.0);

    if (decimated_) {
        std::string message;
        // DecimateInitialization fills decimation_ with the output size, factor and array for rows
        // x cols; Format, TwinFrame and the decimated accessors read that record.
        int code = capture::DecimateInitialization(rows, cols, &decimation_, &message);
        // Without the decimated array the 16 streams cannot run: the program ends (memory).
        if (code != capture::kDecimationDone) {
            say_(message);
            os::FatalExit(common::text::Format(" ====> ERROR %d: The decimation could not be set up\n", code), capture::kExitMemory, 0.0);
        }
    }

    if (decimated_) ReadVideoStatus();
}

void Board812::ReadVideoStatus() {
    for (int c = 0; c < kChannels; ++c) {
        int32_t present = 0, second = 0;
        int32_t r = sdk_.S812_GetVidStatus(present, second, board_, c);
        // A failed status call counts as no signal, the same as a present flag of 0. cameras_
        // needs at least kChannels entries for the messages.
        signal_[static_cast<size_t>(c)] = r == 0 && present != 0;
        if (signal_[static_cast<size_t>(c)])
            say_(common::text::Format(" ====> Video signal on for channel %d  (# %d)\n", c, cameras_[static_cast<size_t>(c)]));
        else
            say_(common::text::Format(" ====> ERROR: NO VIDEO SIGNAL for channel %d  (# %d)\n", c, cameras_[static_cast<size_t>(c)]));
    }
}

capture::ChannelFormat Board812::Format(int stream) const {
    // Streams 0..7 are the full-resolution channels and 8..15 their decimated twins: stream 11,
    // for example, reports channel 3's signal with the decimated size and factor.
    const int c = stream % kChannels;
    if (stream >= kChannels)
        return {decimation_.outRows, decimation_.outCols, signal_[static_cast<size_t>(c)], decimation_.ndecim};
    return {rows_, cols_, signal_[static_cast<size_t>(c)]};
}

int32_t Board812::OnFrame(const uint8_t* buffer, int32_t length, int32_t channel) {
    if (channel < 0 || channel >= kChannels || buffer == nullptr || length < 0) return 0;
    std::vector<uint8_t>& staged = staging_[static_cast<size_t>(channel)];
    // The luma sits in the even bytes; never more than a frame buffer holds.
    const size_t n = std::min(static_cast<size_t>(length) / 2, staged.size());
    {
        // The lock is held only for the copy, and the event is set after it is released, so the
        // woken main thread can take the lock at once.
        std::lock_guard<std::mutex> guard(stagingLocks_[static_cast<size_t>(channel)]);
        for (size_t i = 0; i < n; ++i) staged[i] = buffer[2 * i];
    }
    frameEvents_[static_cast<size_t>(channel)].Set();
    return 0;
}

void Board812::StartStreams() {
    for (int c = 0; c < kChannels; ++c) {
        // Every channel gets its callback registered before any channel is started.
        int32_t r = sdk_.S812_RegisterCallback(
            [this](const uint8_t* buffer, int32_t length, int32_t, int32_t channel) {
                return OnFrame(buffer, length, channel);
            },
            nullptr, board_, c);
        if (r != 0)
            Fail(common::text::Format(" ====> ERROR %d: Could not register callback for Sensoray 812 channel %d\n", r, c), r);
        say_(common::text::Format(" ====> Registered a callback for Sensoray 812 channel %d\n", c));
    }
    for (int c = 0; c < kChannels; ++c) {
        int32_t r = sdk_.S812_StartCallback(board_, c);
        if (r != 0)
            Fail(common::text::Format(" ====> ERROR %d: Could not start the continuous capture callback for Sensoray 812 channel %d\n",
                        r, c),
                 r);
        streaming_ = true;
        say_(common::text::Format(" ====> Started continuous capture callback for Sensoray 812 channel %d\n", c));
    }
}

void Board812::WarmUp() {
    StartStreams();
    ThrowAwayFrames();
    ReadVideoStatus();
}

// 32 frames of any channel are thrown away; the first half second without one ends the warm-up.
void Board812::ThrowAwayFrames() {
    // A timeout returns at once and leaves the remaining discards undone; the caller goes on
    // regardless.
    for (int i = 0; i < 32; ++i) {
        int c = os::WaitAny(eventList_, 500.0);
        if (c < 0) {
            say_(" ====> ERROR A: Sensoray 812 timed out waiting 1/2 second for any digitized frame\n");
            return;
        }
        frameEvents_[static_cast<size_t>(c)].Reset();
    }
}

int Board812::WaitFrame(double timeoutMs) {
    timeoutMs_ = timeoutMs;
    // The first call does the warm-up, so the streams start only when a frame is first asked for.
    if (!streaming_) WarmUp();
    int c = os::WaitAny(eventList_, timeoutMs);
    if (c < 0 || c >= kChannels) return -1;
    // The event is cleared before the copy, so a frame landing during the copy sets it again and
    // the next wait sees it.
    frameEvents_[static_cast<size_t>(c)].Reset();
    std::lock_guard<std::mutex> guard(stagingLocks_[static_cast<size_t>(c)]);
    newest_[static_cast<size_t>(c)] = staging_[static_cast<size_t>(c)];
    return c;
}

const uint8_t* Board812::ReadyFrame(int channel) {
    if (channel < 0 || channel >= kChannels) return nullptr;
    return newest_[static_cast<size_t>(channel)].data();
}

const uint8_t* Board812::TwinFrame(int channel) {
    if (!decimated_ || channel < 0 || channel >= kChannels || decimation_.array.empty()) return nullptr;
    // Each call decimates anew into the single decimation_ array shared by all channels, so the
    // returned pointer shows the channel asked for last.
    if (capture::DecimateNxNviaMeanN(newest_[static_cast<size_t>(channel)].data(), &decimation_) !=
        capture::kDecimationDone) {
        say_(" ERROR ===>  Memory not allocated for highval in DecimateNxNviaMeanN\n");
        return nullptr;
    }
    return decimation_.array.data();
}

void Board812::OnFrameTimeout() {
    // A timeout of 60000 ms or more gets the long-wait text; any shorter one gets the half-second
    // text.
    if (timeoutMs_ >= 60000.0)
        say_(" ====> ERROR C: Sensoray 812 timed out waiting 2 minutes for any digitized frame\n");
    else
        say_(" ====> ERROR C: Sensoray 812 timed out waiting 1/2 second for any digitized frame\n");
}

void Board812::Stop() {
    if (streaming_) {
        for (int c = 0; c < kChannels; ++c) {
            say_(common::text::Format(" Shutting down Sensoray 812 channel = %d\n", c));
            if (int32_t r = sdk_.S812_StopStream(board_, c))
                say_(common::text::Format(" ====> ERROR %d: Could not shut down Sensoray 812 channel %d\n", r, c));
        }
        streaming_ = false;
        os::SleepMs(1000.0);
    }
    if (open_) {
        say_(common::text::Format("\n Closing Sensoray 812 board = %d\n", board_));
        // The close result is not checked; open_ is cleared regardless, so a second Stop does
        // nothing.
        sdk_.S812_CloseBoard(board_);
        open_ = false;
    }
}

}  // namespace grab812
