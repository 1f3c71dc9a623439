/*
 * Simulates an 812 board for capture programs. Each kit call first goes through Result, which
 * journals it and may return an injected failure code. The call then checks its board and channel
 * against the open board under lock_ and updates that channel's state. Starting a channel builds
 * one sky source sized by that channel's system and mode, and launches a single pacer thread that
 * renders every streaming channel at the frame rate and calls its callback. A registered callback,
 * colour space 0 and a size valid for the channel's system are needed before S812_StartCallback.
 * Stopping the last stream, closing the board or destroying the object stops the pacer.
 */
#include "platform/grabbers/s812/s812_sim.h"

#include <cstring>

#include "common/text/text_lines.h"
#include "base/clock.h"

namespace grabbers::s812 {

// Every variable is optional and leaves its default when unset; values that cannot be read are
// added to *problems when it is non-null.
SimS812Settings SimS812SettingsFromEnvironment(const std::array<int, kChannels>& cameras, std::string* problems) {
    SimS812Settings s;
    s.cameras = cameras;
    s.sky = sky::ApplySkyEnvironment(s.sky);
    long long v = 0;
    if (sky::SimEnvInt("ORVI_S812_SIM_BOARDS", &v, problems)) s.boards = static_cast<int>(v);
    for (long long c : sky::SimEnvList("ORVI_S812_SIM_NO_SIGNAL", problems)) {
        // Channels outside 0..7 are reported rather than ignored silently.
        if (c >= 0 && c < kChannels) s.signal[static_cast<size_t>(c)] = false;
        else if (problems) *problems += "ORVI_S812_SIM_NO_SIGNAL: no channel " + std::to_string(c) + "\n";
    }
    s.failure = sky::SimEnvFailure("ORVI_S812_SIM_FAIL", "ORVI_S812_SIM_FAIL_CODE", problems);
    // Pace stops delivering once this many frame times have been delivered; a negative value never
    // stalls.
    if (sky::SimEnvInt("ORVI_S812_SIM_STALL_AFTER", &v, problems)) s.stallAfterFrames = v;
    std::vector<long long> gap = sky::SimEnvList("ORVI_S812_SIM_GAP", problems);
    // When the list reading gives no numbers, the text before the colon is the frame and the text
    // after it the milliseconds: "100:250" gives gapAfterFrame 100 and gapMs 250.
    if (gap.empty()) {
        std::string text = sky::SimEnvText("ORVI_S812_SIM_GAP");
        size_t colon = text.find(':');
        if (colon != std::string::npos) {
            s.gapAfterFrame = std::atoll(text.substr(0, colon).c_str());
            s.gapMs = std::atof(text.c_str() + colon + 1);
        }
    }
    s.journalPath = sky::SimEnvText("ORVI_S812_SIM_JOURNAL");
    return s;
}

// journal_ is built from settings_.journalPath after the move, so settings_ must stay declared
// before journal_ in the class.
SimS812::SimS812(SimS812Settings settings) : settings_(std::move(settings)), journal_(settings_.journalPath) {}

SimS812::~SimS812() { StopPacer(); }

// An injected failure is decided before any validation, so a failed call changes no state; every
// call is journaled with its code.
int32_t SimS812::Result(const char* call, int32_t channel, int32_t item, const std::string& arguments) {
    int32_t code = settings_.failure.Matches(call, channel, item) ? settings_.failure.code : 0;
    journal_.Add(std::string(call) + "(" + arguments + ") = " + std::to_string(code));
    return code;
}

// After S812_CloseBoard sets openBoard_ to -1, every channel call returns 2 until a board is
// opened again.
bool SimS812::Valid(int32_t board, int32_t channel) const {
    return board == openBoard_ && channel >= 0 && channel < kChannels;
}

int32_t SimS812::S812_GetNumDevices(int32_t& count) {
    int32_t code = Result("S812_GetNumDevices", -1, -1, "count");
    // count is written only on success.
    if (code == 0) count = settings_.boards;
    return code;
}

int32_t SimS812::S812_OpenBoard(int32_t board) {
    int32_t code = Result("S812_OpenBoard", -1, -1, std::to_string(board));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    // Boards 0..boards-1 are accepted; opening another board replaces the open one.
    if (board < 0 || board >= settings_.boards) return 2;
    openBoard_ = board;
    return 0;
}

int32_t SimS812::S812_SetVidSys(int32_t videoSystem, int32_t board, int32_t channel) {
    int32_t code = Result("S812_SetVidSys", channel, -1, common::text::Format("%d, %d, %d", videoSystem, board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel)) return 2;
    channels_[static_cast<size_t>(channel)].videoSystem = videoSystem;
    return 0;
}

int32_t SimS812::S812_SetVidSize(int32_t mode, int32_t board, int32_t channel) {
    int32_t code = Result("S812_SetVidSize", channel, -1, common::text::Format("%d, %d, %d", mode, board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel)) return 2;
    Channel& c = channels_[static_cast<size_t>(channel)];
    int cols = 0, rows = 0;
    // The mode is checked against the system set earlier by S812_SetVidSys: mode 2 under NTSC
    // returns 4, because kNtsc[2] is {0, 0}.
    if (!S812FrameSize(c.videoSystem, mode, &cols, &rows)) return 4;
    c.mode = mode;
    return 0;
}

int32_t SimS812::S812_SetLevel(int32_t item, int32_t value, int32_t board, int32_t channel) {
    int32_t code = Result("S812_SetLevel", channel, item, common::text::Format("%d, %d, %d, %d", item, value, board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    // Items 1..8 are stored, including values with no named constant; anything else gives 2.
    if (!Valid(board, channel) || item < 1 || item > 8) return 2;
    channels_[static_cast<size_t>(channel)].levels[static_cast<size_t>(item)] = value;
    return 0;
}

int32_t SimS812::S812_GetLevel(int32_t item, int32_t& value, int32_t board, int32_t channel) {
    int32_t code = Result("S812_GetLevel", channel, item, common::text::Format("%d, value, %d, %d", item, board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel) || item < 1 || item > 8) return 2;
    value = channels_[static_cast<size_t>(channel)].levels[static_cast<size_t>(item)];
    return 0;
}

int32_t SimS812::S812_SetColorSpace(int32_t space, int32_t board, int32_t channel) {
    int32_t code = Result("S812_SetColorSpace", channel, -1, common::text::Format("%d, %d, %d", space, board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel) || space != 0) return 2;  // only the luma-in-even-bytes space is simulated
    channels_[static_cast<size_t>(channel)].colorSpace = space;
    return 0;
}

int32_t SimS812::S812_GetVidStatus(int32_t& present, int32_t& second, int32_t board, int32_t channel) {
    int32_t code = Result("S812_GetVidStatus", channel, -1, common::text::Format("present, second, %d, %d", board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel)) return 2;
    // Presence comes from the settings alone, not from what is rendered.
    present = settings_.signal[static_cast<size_t>(channel)] ? 1 : 0;
    second = 0;
    return 0;
}

int32_t SimS812::S812_RegisterCallback(S812VideoCallback video, S812AudioCallback audio, int32_t board,
                                       int32_t channel) {
    int32_t code = Result("S812_RegisterCallback", channel, -1,
                          common::text::Format("video, %s, %d, %d", audio == nullptr ? "null" : "audio", board, channel));
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Valid(board, channel) || !video) return 2;
    Channel& c = channels_[static_cast<size_t>(channel)];
    // A callback cannot be replaced while its channel streams (5).
    if (c.streaming) return 5;
    c.callback = std::move(video);
    return 0;
}

int32_t SimS812::S812_StartCallback(int32_t board, int32_t channel) {
    int32_t code = Result("S812_StartCallback", channel, -1, common::text::Format("%d, %d", board, channel));
    if (code != 0) return code;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!Valid(board, channel)) return 2;
        Channel& c = channels_[static_cast<size_t>(channel)];
        int cols = 0, rows = 0;
        // 6 covers a missing callback, a colour space other than 0 and a mode the channel's system
        // lacks.
        if (!c.callback || c.colorSpace != 0 || !S812FrameSize(c.videoSystem, c.mode, &cols, &rows)) return 6;
        // The first channel started fixes the sky and frame size for the board; rows_ and cols_
        // keep that size for later channels.
        if (!sky_) {
            sky::SkyConfig config = settings_.sky;
            config.rows = rows;
            config.cols = cols;
            // The frame rate is also fixed by the first channel: 25 for PAL, 30 otherwise.
            config.frameRate = c.videoSystem == kVideoSystemPal ? 25.0 : 30.0;
            config.cameras.assign(settings_.cameras.begin(), settings_.cameras.end());
            sky_ = std::make_unique<sky::SkySource>(config);
            rows_ = rows;
            cols_ = cols;
        } else if (rows != rows_ || cols != cols_) {
            return 7;  // one sky, one size per board
        }
        c.streaming = true;
    }
    // exchange starts the pacer only when none runs, so starting a second channel reuses the same
    // thread.
    if (!pacing_.exchange(true)) pacer_ = std::thread(&SimS812::Pace, this);
    return 0;
}

int32_t SimS812::S812_StopStream(int32_t board, int32_t channel) {
    int32_t code = Result("S812_StopStream", channel, -1, common::text::Format("%d, %d", board, channel));
    if (code != 0) return code;
    bool anyLeft = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!Valid(board, channel)) return 2;
        channels_[static_cast<size_t>(channel)].streaming = false;
        for (const Channel& c : channels_) anyLeft = anyLeft || c.streaming;
    }
    // The pacer stops only once no channel is left streaming.
    if (!anyLeft) StopPacer();
    return 0;
}

int32_t SimS812::S812_CloseBoard(int32_t board) {
    int32_t code = Result("S812_CloseBoard", -1, -1, std::to_string(board));
    // The pacer stops even when the close itself reports an injected failure.
    StopPacer();
    if (code != 0) return code;
    std::lock_guard<std::mutex> guard(lock_);
    if (board != openBoard_) return 2;
    openBoard_ = -1;
    // Every channel goes back to its defaults, including callback, mode and delivered count.
    for (Channel& c : channels_) c = Channel{};
    return 0;
}

int64_t SimS812::FramesDelivered(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    // at throws std::out_of_range for a channel outside the array.
    return channels_.at(static_cast<size_t>(channel)).delivered;
}

void SimS812::StopPacer() {
    pacing_ = false;
    // A callback running on the pacer thread may stop the last stream or close the board; joining
    // its own thread would throw, so that case only clears pacing_ and lets Pace return.
    if (pacer_.joinable() && pacer_.get_id() != std::this_thread::get_id()) pacer_.join();
}

// The library's thread: at each frame time, draw the frame of every streaming channel, spread its
// luma into the two-byte layout of colour space 0 and call the channel's callback. A late thread
// skips the frames it missed, as a camera does not wait.
void SimS812::Pace() {
    const size_t pixels = static_cast<size_t>(rows_) * static_cast<size_t>(cols_);
    std::vector<uint8_t> luma(pixels);
    // Only even bytes are overwritten below, so every odd byte stays 128 for every frame.
    std::vector<uint8_t> packed(pixels * 2, 128);
    // Delivery starts at the next frame the sky has not yet made due.
    int64_t n = sky_->DueFrame() + 1;
    int64_t sent = 0;
    while (pacing_) {
        sky_->WaitForFrame(n);
        if (!pacing_) break;
        // A late thread jumps to the frame now due, so missed frame times are skipped instead of
        // sent in a burst.
        n = std::max(n, sky_->DueFrame());
        // Once stalled, `sent` no longer grows, so delivery never resumes; only frame numbers
        // advance.
        if (settings_.stallAfterFrames >= 0 && sent >= settings_.stallAfterFrames) {
            ++n;
            continue;
        }
        for (int i = 0; i < kChannels && pacing_; ++i) {
            S812VideoCallback callback;
            {
                std::lock_guard<std::mutex> guard(lock_);
                Channel& c = channels_[static_cast<size_t>(i)];
                // The continue leaves the guarded block, so the lock is released before the next
                // channel.
                if (!c.streaming) continue;
                callback = c.callback;
                // Counted before the callback runs, and also for channels without signal.
                ++c.delivered;
            }
            if (settings_.signal[static_cast<size_t>(i)]) sky_->RenderFrame(i, n, luma.data());
            else std::memset(luma.data(), 0, pixels);
            for (size_t p = 0; p < pixels; ++p) packed[2 * p] = luma[p];
            // The callback runs outside lock_, so it can call kit methods that take the lock
            // without deadlocking.
            callback(packed.data(), static_cast<int32_t>(packed.size()), openBoard_, i);
        }
        ++sent;
        // With gapAfterFrame 10, the sleep follows the eleventh delivered frame time (sent 11),
        // and the next wake-up skips the frames missed during it.
        if (sent - 1 == settings_.gapAfterFrame && settings_.gapMs > 0.0) os::SleepMs(settings_.gapMs);
        ++n;
    }
}

}  // namespace grabbers::s812
