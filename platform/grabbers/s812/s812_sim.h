#pragma once
// The simulated 812 board: eight channels of simulated sky behind the kit's calls, frames
// delivered to the registered callbacks from a library thread of its own, with settings for the
// faults a station meets. A program uses it only when told to (s812_choice.h).
//
// Settings (SimS812SettingsFromEnvironment reads them, and the sky's own ORVI_SKY_* settings):
//   ORVI_S812_SIM_BOARDS=n          boards S812_GetNumDevices reports (default 1)
//   ORVI_S812_SIM_NO_SIGNAL=0,5     channels (0..7) without a camera: status 0, black frames
//   ORVI_S812_SIM_FAIL=Call[:ch[:item]]   that call fails (on channel ch, level item), e.g.
//                                   S812_SetLevel:5:8 (hue of channel 5)
//   ORVI_S812_SIM_FAIL_CODE=n       the code a failing call returns (default 3)
//   ORVI_S812_SIM_STALL_AFTER=n     no frame of any channel after frame n: the board stops
//   ORVI_S812_SIM_GAP=n:ms          after frame n the library thread pauses ms clock milliseconds
//   ORVI_S812_SIM_JOURNAL=path      every call is also appended to this file
//
// Frames: the size of the video system and mode set (s812_sdk.h), 30 per second for NTSC and 25
// for PAL, paced by the suite's clock; every channel of a board shares one sky and one size.
// Frame n of every started channel goes to its callback in channel order on the library thread.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/grabbers/s812/s812_sdk.h"
#include "platform/grabbers/sky/sim_journal.h"
#include "platform/grabbers/sky/sky_source.h"

namespace grabbers::s812 {

struct SimS812Settings {
    int boards = 1;
    std::array<bool, kChannels> signal{true, true, true, true, true, true, true, true};
    sky::SimFailure failure;
    int64_t stallAfterFrames = -1;
    int64_t gapAfterFrame = -1;
    double gapMs = 0.0;
    std::string journalPath;
    std::array<int, kChannels> cameras{1, 2, 3, 4, 5, 6, 7, 8};
    sky::SkyConfig sky;  // seed, truth log, meteors...; size and rate come from the mode
};

SimS812Settings SimS812SettingsFromEnvironment(const std::array<int, kChannels>& cameras,
                                               std::string* problems = nullptr);

class SimS812 : public S812Sdk {
public:
    explicit SimS812(SimS812Settings settings);
    ~SimS812() override;

    int32_t S812_GetNumDevices(int32_t& count) override;
    int32_t S812_OpenBoard(int32_t board) override;
    int32_t S812_SetVidSys(int32_t videoSystem, int32_t board, int32_t channel) override;
    int32_t S812_SetVidSize(int32_t mode, int32_t board, int32_t channel) override;
    int32_t S812_SetLevel(int32_t item, int32_t value, int32_t board, int32_t channel) override;
    int32_t S812_GetLevel(int32_t item, int32_t& value, int32_t board, int32_t channel) override;
    int32_t S812_SetColorSpace(int32_t space, int32_t board, int32_t channel) override;
    int32_t S812_GetVidStatus(int32_t& present, int32_t& second, int32_t board, int32_t channel) override;
    int32_t S812_RegisterCallback(S812VideoCallback video, S812AudioCallback audio, int32_t board,
                                  int32_t channel) override;
    int32_t S812_StartCallback(int32_t board, int32_t channel) override;
    int32_t S812_StopStream(int32_t board, int32_t channel) override;
    int32_t S812_CloseBoard(int32_t board) override;

    std::vector<std::string> Journal() const { return journal_.Lines(); }
    // Frames delivered to a channel's callback so far.
    int64_t FramesDelivered(int channel) const;

private:
    struct Channel {
        int32_t videoSystem = -1;
        int32_t mode = -1;
        int32_t colorSpace = -1;
        std::array<int32_t, 9> levels{};
        S812VideoCallback callback;
        bool streaming = false;
        int64_t delivered = 0;
    };
    int32_t Result(const char* call, int32_t channel, int32_t item, const std::string& arguments);
    bool Valid(int32_t board, int32_t channel) const;
    void Pace();
    void StopPacer();

    SimS812Settings settings_;
    sky::CallJournal journal_;
    mutable std::mutex lock_;
    int32_t openBoard_ = -1;
    std::array<Channel, kChannels> channels_;
    int rows_ = 0, cols_ = 0;
    std::unique_ptr<sky::SkySource> sky_;
    std::thread pacer_;
    std::atomic<bool> pacing_{false};
};

}  // namespace grabbers::s812
