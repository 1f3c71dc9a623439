#pragma once
// The simulated 817: sixteen channels of simulated sky behind the kit's calls, with settings for
// the faults a station meets. A program uses it only when told to (s817_choice.h).
//
// Settings (SimS817SettingsFromEnvironment reads them, and the sky's own ORVI_SKY_* settings):
//   ORVI_S817_SIM_FAIL=Call[:ch]    that call fails (on channel ch 1..16), e.g. S817_SetVideoMode:4
//   ORVI_S817_SIM_FAIL_CODE=n       the code a failing call returns (default 3)
//   ORVI_S817_SIM_NO_SIGNAL=2,9     channels (1..16) without a camera: black frames
//   ORVI_S817_SIM_STALL_AFTER=n     after n buffers BlockDone finds none any more (the grabber stops)
//   ORVI_S817_SIM_GAP=n:ms          after buffer n no buffer is ready for ms clock milliseconds
//   ORVI_S817_SIM_BAD_CHANNEL=c     every 50th BlockDone names channel c (outside 1..16: a fault)
//   ORVI_S817_SIM_JPEG=1            every ready buffer also has a JPEG buffer
//   ORVI_S817_SIM_BUFFER_BYTES=n    the BMP buffers lent hold n bytes (default one frame)
//   ORVI_S817_SIM_FPS=r             frames per second of every channel (default 30)
//   ORVI_S817_SIM_JOURNAL=path      every call but the per-frame ones is appended to this file
//
// Frames: 640 x 480, one byte per pixel, paced by the suite's clock. At each frame time every
// channel in capture mode has a buffer ready; BlockDone names them in turn. A channel whose
// newest buffer has not been fetched when the next is due loses the older one (as the grabber
// overwrites it). The per-frame calls (BlockDone, GetBuffer, ReleaseBuffer) are counted rather
// than journalled, and journalled only when they fail.
#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/grabbers/s817/s817_sdk.h"
#include "platform/grabbers/sky/sim_journal.h"
#include "platform/grabbers/sky/sky_source.h"

namespace grabbers::s817 {

struct SimS817Settings {
    sky::SimFailure failure;
    std::array<bool, kChannels> signal{};
    int64_t stallAfterBuffers = -1;
    int64_t gapAfterBuffer = -1;
    double gapMs = 0.0;
    int32_t badChannel = 0;  // 0: never
    bool jpeg = false;
    int32_t bufferBytes = kFrameBytes;
    double frameRate = 30.0;
    std::string journalPath;
    std::array<int, kChannels> cameras{};
    sky::SkyConfig sky;
    SimS817Settings();
};

SimS817Settings SimS817SettingsFromEnvironment(const std::array<int, kChannels>& cameras,
                                               std::string* problems = nullptr);

class SimS817 : public S817Sdk {
public:
    explicit SimS817(SimS817Settings settings);

    int32_t S817_OpenChannel(int32_t device, int32_t channel, const int32_t* settings) override;
    int32_t S817_SetVideoMode(int32_t device, int32_t channel, const int32_t* settings) override;
    int32_t S817_SetCaptureMode(int32_t device, int32_t channel, const int32_t* settings) override;
    int32_t S817_BlockDone(int32_t device, int32_t timeoutMs, int32_t& channel, int32_t& flags) override;
    int32_t S817_GetBuffer(int32_t device, int32_t channel, S817BufferRecord& record, int32_t kind) override;
    int32_t S817_ReleaseBuffer(int32_t device, int32_t channel, int32_t handle, int32_t kind) override;
    int32_t S817_CloseChannel(int32_t device, int32_t channel) override;

    std::vector<std::string> Journal() const { return journal_.Lines(); }
    int64_t BuffersLent() const;
    int64_t BuffersReleased() const;
    int64_t BuffersLost(int channel) const;  // channel 1..16

private:
    struct Channel {
        bool open = false;
        bool videoMode = false;
        bool capturing = false;
        int64_t readyFrame = -1;  // newest frame ready and not yet named by BlockDone
        int64_t namedFrame = -1;  // frame of the buffer BlockDone named last
        int32_t lentHandle = 0;   // handle of the BMP buffer lent, 0: none
        std::vector<uint8_t> image;
        int64_t lost = 0;
    };
    int32_t Result(const char* call, int32_t channel, const std::string& arguments, bool journal = true);
    Channel* Find(int32_t device, int32_t channel);
    void QueueDueFrames();

    SimS817Settings settings_;
    sky::CallJournal journal_;
    mutable std::mutex lock_;
    std::array<Channel, kChannels> channels_;
    std::deque<int> ready_;  // channels (0..15) in the order their buffers became ready
    std::unique_ptr<sky::SkySource> sky_;
    int64_t nextFrame_ = 0;
    int64_t named_ = 0;      // buffers BlockDone has named
    int64_t lent_ = 0, released_ = 0;
    int32_t nextHandle_ = 1;
    double gapUntil_ = -1.0;  // clock seconds
    std::vector<uint8_t> jpeg_;
};

}  // namespace grabbers::s817
