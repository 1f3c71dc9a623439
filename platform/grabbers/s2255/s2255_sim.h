#pragma once
// The simulated 2255: four channels of simulated sky behind the kit's calls, with settings for
// the device faults a station meets. A program uses it only when told to (s2255_choice.h).
//
// Settings (SimS2255Settings; SimS2255SettingsFromEnvironment reads them, and the sky's own
// ORVI_SKY_* settings of sky_config.h):
//   ORVI_S2255_SIM_DEVICES=n        devices S2255_Enumerate reports (default 1; 0 none; negative:
//                                   the kit's error)
//   ORVI_S2255_SIM_OPEN_FAILS=1     S2255_DeviceOpen fails
//   ORVI_S2255_SIM_NO_SIGNAL=2,4    channels (1..4) with no camera signal: status without the
//                                   video bit, black frames
//   ORVI_S2255_SIM_STANDARD=PAL     the cameras' standard as S2255_GetVidStatus reports it (PAL or
//                                   NTSC; default: the standard of the mode that was set)
//   ORVI_S2255_SIM_STALL_AFTER=n    the device stops filling buffers after n frames of a channel
//   ORVI_S2255_SIM_DROP_EVERY=k     the device loses every k-th frame (k >= 2)
//   ORVI_S2255_SIM_FAIL=Call[:ch]   that kit call (e.g. S2255_SetMode) fails, on every channel or
//                                   only on channel ch (1..4)
//
// Frames: NTSC modes give 640 x 480 at 30 per second, PAL 704 x 576 at 25, paced by the suite's
// clock; all channels of one device share one sky (and so one format: a channel started with
// another format than the first is refused).
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/grabbers/s2255/s2255_sdk.h"
#include "platform/grabbers/sky/sky_source.h"

namespace grabbers::s2255 {

struct SimS2255Settings {
    int devicesFound = 1;
    bool openFails = false;
    std::array<bool, 4> signal{true, true, true, true};
    int standard = 0;                 // 0 = follow the mode, else kModeNtsc or kModePal
    int64_t stallAfterFrames = -1;
    int dropEvery = 0;
    std::string failCall;
    int failChannel = 0;              // 0 = every channel
    std::array<int, 4> cameras{1, 2, 3, 4};
    sky::SkyConfig sky;               // seed, truth log, meteors...; size and rate come from the mode
};

// The settings of the environment (above) for a device whose channels carry these cameras.
// Values that cannot be read are named in *problems and left at their defaults.
SimS2255Settings SimS2255SettingsFromEnvironment(const std::array<int, 4>& cameras, std::string* problems = nullptr);

class SimS2255 : public S2255Sdk {
public:
    explicit SimS2255(SimS2255Settings settings);
    ~SimS2255() override;

    int32_t S2255_Enumerate(int32_t& count, int32_t deviceList[24]) override;
    int32_t S2255_DeviceOpen(int32_t index, S2255Handle& handle) override;
    int32_t S2255_SetMode(S2255Handle handle, int32_t channel, const S2255Mode& mode) override;
    int32_t S2255_GetImageSize(const S2255Mode& mode) override;
    int32_t S2255_RegBuffer(S2255Handle handle, int32_t channel, const S2255BufferList& list, int32_t frameSize) override;
    int32_t S2255_GetVidStatus(S2255Handle handle, int32_t channel, int32_t& status) override;
    int32_t S2255_StartAcquire(S2255Handle handle, int32_t channel, AcquireEvents*& events) override;
    int32_t S2255_QueryBuf(S2255Handle handle, int32_t channel, int32_t index) override;
    int32_t S2255_DqBuf(S2255Handle handle, int32_t channel, int32_t index) override;
    int32_t S2255_StopAcquire(S2255Handle handle, int32_t channel) override;
    int32_t S2255_DeviceClose(S2255Handle handle) override;

    // Frames of a channel the device filled, and those it lost (dropped or no free buffer).
    int64_t FramesFilled(int channel) const;
    int64_t FramesLost(int channel) const;
    // Lets the device fill at most `frames` more buffers of a channel (0..3) and then skip its
    // frames until told again; a negative count lifts the limit. Tests use it to leave exactly
    // so many buffers filled.
    void LimitFrames(int channel, int64_t frames);

private:
    enum class BufferState { Queued, Filled };
    struct Channel {
        int32_t format = 0;           // mode format set, 0 = none
        S2255BufferList list;
        int32_t frameSize = 0;
        bool registered = false;
        bool acquiring = false;
        std::array<BufferState, 128> state{};
        int next = 0;
        int64_t filled = 0;
        int64_t lost = 0;
        int64_t fillLimit = -1;       // no more fills once filled reaches it; -1 = no limit
    };
    bool Fails(const char* call, int32_t channel) const;
    Channel* Find(S2255Handle handle, int32_t channel);
    void Pace();
    void StopPacer();

    SimS2255Settings settings_;
    mutable std::mutex lock_;
    bool open_ = false;
    std::array<Channel, 4> channels_;
    AcquireEvents events_;
    std::unique_ptr<sky::SkySource> sky_;
    int32_t skyFormat_ = 0;
    std::thread pacer_;
    std::atomic<bool> pacing_{false};
};

}  // namespace grabbers::s2255
