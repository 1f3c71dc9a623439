// The simulated 812 board: the results of every call in the order a capture program makes them,
// the faults it can be told to give, and frames delivered to the callbacks from its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/grabbers/s812/s812_choice.h"
#include "platform/grabbers/s812/s812_sim.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

using namespace grabbers::s812;

namespace {

// Every test starts from these default settings, with the sky's meteorIntervalSeconds set to 0.0.
SimS812Settings Quiet() {
    SimS812Settings s;
    s.sky.meteorIntervalSeconds = 0.0;
    return s;
}

// The set-up of one channel as the programs make it; the first non-zero result.
int32_t SetUpChannel(S812Sdk& sdk, int32_t board, int32_t channel, int32_t system, int32_t mode) {
    if (int32_t r = sdk.S812_SetVidSys(system, board, channel)) return r;
    if (int32_t r = sdk.S812_SetVidSize(mode, board, channel)) return r;
    // Each level is written as 100 + item, so a read from the wrong slot shows up. Contrast (item
    // 1) gets 101 and hue (item 8) gets 108.
    for (int32_t item : {kLevelContrast, kLevelSaturation, kLevelBrightness, kLevelHue})
        if (int32_t r = sdk.S812_SetLevel(item, 100 + item, board, channel)) return r;
    for (int32_t item : {kLevelContrast, kLevelSaturation, kLevelBrightness, kLevelHue}) {
        int32_t value = -1;
        if (int32_t r = sdk.S812_GetLevel(item, value, board, channel)) return r;
        if (value != 100 + item) return 99;
    }
    // The colour space is set last, so its result is what a fully set-up channel returns.
    return sdk.S812_SetColorSpace(0, board, channel);
}

}  // namespace

// Mode 3 gives 640 x 480 under every system, even 7. The other modes depend on the system: mode 1
// exists only for system 0 (352 x 240) and mode 2 only for system 1 (352 x 288). Mode 6 and mode
// -1 are refused.
TEST(S812FrameSizeTest, TableOfSystemsAndModes) {
    struct Row {
        int32_t system, mode;
        bool exists;
        int cols, rows;
    } rows[] = {
        {0, 0, true, 720, 480}, {0, 1, true, 352, 240}, {0, 2, false, 0, 0},   {0, 3, true, 640, 480},
        {0, 4, true, 704, 480}, {0, 5, false, 0, 0},    {1, 0, true, 720, 576}, {1, 1, false, 0, 0},
        {1, 2, true, 352, 288}, {1, 3, true, 640, 480}, {1, 4, false, 0, 0},   {1, 5, true, 704, 576},
        {7, 3, true, 640, 480}, {0, 6, false, 0, 0},    {1, -1, false, 0, 0},
    };
    for (const Row& r : rows) {
        // The local is named rows_ so that it does not hide the table rows.
        int cols = 0, rows_ = 0;
        EXPECT_EQ(S812FrameSize(r.system, r.mode, &cols, &rows_), r.exists) << r.system << " " << r.mode;
        if (r.exists) {
            EXPECT_EQ(cols, r.cols);
            EXPECT_EQ(rows_, r.rows);
        }
    }
}

// Journal lines read "Call(arguments) = result". Output parameters are written by their name, as
// in "count".
TEST(SimS812Test, StartUpCallsSucceedInTheProgramsOrderAndAreJournalled) {
    SimS812 sdk(Quiet());
    int32_t count = -1;
    ASSERT_EQ(sdk.S812_GetNumDevices(count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(sdk.S812_OpenBoard(0), 0);
    // Every channel is set up as system 0, mode 1, in the same order a capture program uses.
    for (int c = 0; c < kChannels; ++c) ASSERT_EQ(SetUpChannel(sdk, 0, c, 0, 1), 0) << c;
    int32_t present = -1, second = -1;
    // Channel 3 keeps the default signal setting, so it reports a camera present.
    ASSERT_EQ(sdk.S812_GetVidStatus(present, second, 0, 3), 0);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(sdk.S812_CloseBoard(0), 0);
    std::vector<std::string> journal = sdk.Journal();
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "S812_GetNumDevices(count) = 0");
    EXPECT_EQ(journal[1], "S812_OpenBoard(0) = 0");
    EXPECT_EQ(journal[2], "S812_SetVidSys(0, 0, 0) = 0");
    EXPECT_EQ(journal[3], "S812_SetVidSize(1, 0, 0) = 0");
    // The first SetLevel line is contrast (item 1) set to 101 on board 0, channel 0.
    EXPECT_EQ(journal[4], "S812_SetLevel(1, 101, 0, 0) = 0");
    EXPECT_EQ(journal.back(), "S812_CloseBoard(0) = 0");
}

TEST(SimS812Test, RefusesWhatABoardCannotDo) {
    SimS812 sdk(Quiet());
    // No board has been opened yet, so even a valid channel is refused.
    EXPECT_NE(sdk.S812_SetVidSys(0, 0, 0), 0);  // no board open
    EXPECT_NE(sdk.S812_OpenBoard(1), 0);        // only board 0 exists
    ASSERT_EQ(sdk.S812_OpenBoard(0), 0);
    EXPECT_NE(sdk.S812_SetVidSys(0, 0, 8), 0);  // channels 0..7
    ASSERT_EQ(sdk.S812_SetVidSys(1, 0, 0), 0);
    // System 1 with mode 1 is the combination the frame-size table marks as missing.
    EXPECT_NE(sdk.S812_SetVidSize(1, 0, 0), 0);  // mode 1 is NTSC only
    // Video settings alone are not enough: StartCallback needs a registered callback.
    EXPECT_NE(sdk.S812_StartCallback(0, 0), 0);  // nothing registered
}

// A channel or item of -1 matches any. SetVidSys therefore fails on channel 0, the first one set
// up. Codes such as 256 and -4 come back unchanged. StopStream is never called during set-up, so
// no channel fails for it.
TEST(SimS812Test, TableOfFailingCallsGivesTheCodeOnlyWhereTold) {
    struct Row {
        const char* call;
        long long channel, item;
        int32_t code;
        int failingChannel;  // the channel whose set-up fails, -1: none
    } rows[] = {
        {"S812_SetLevel", 5, kLevelHue, 7, 5},
        {"S812_SetVidSys", -1, -1, 256, 0},
        {"S812_GetLevel", 2, kLevelBrightness, -4, 2},
        {"S812_SetColorSpace", 7, -1, 1, 7},
        {"S812_StopStream", -1, -1, 9, -1},
    };
    // Each row gets a fresh simulator, so one row's failure setting cannot affect the next.
    for (const Row& r : rows) {
        SimS812Settings s = Quiet();
        s.failure.call = r.call;
        s.failure.channel = r.channel;
        s.failure.item = r.item;
        s.failure.code = r.code;
        SimS812 sdk(s);
        ASSERT_EQ(sdk.S812_OpenBoard(0), 0);
        int failed = -1;
        int32_t code = 0;
        // The loop ends at the first failing channel. failed stays -1 when every set-up succeeds.
        for (int c = 0; c < kChannels && failed < 0; ++c)
            if ((code = SetUpChannel(sdk, 0, c, 0, 1)) != 0) failed = c;
        EXPECT_EQ(failed, r.failingChannel) << r.call;
        if (failed >= 0) {
            EXPECT_EQ(code, r.code) << r.call;
        }
    }
}

// Channel 2 has no camera. Its frames must still arrive, but with luma 0.
TEST(SimS812Test, CallbacksDeliverLumaInEvenBytesFromTheLibraryThread) {
    SimS812Settings s = Quiet();
    s.signal[2] = false;
    SimS812 sdk(s);
    ASSERT_EQ(sdk.S812_OpenBoard(0), 0);
    std::mutex lock;
    std::array<int, kChannels> frames{};
    std::array<int32_t, kChannels> lengths{};
    std::array<int, kChannels> maxLuma{};
    std::array<bool, kChannels> oddBytesGrey{};
    std::atomic<bool> onCallerThread{false};
    const std::thread::id caller = std::this_thread::get_id();
    for (int c = 0; c < kChannels; ++c) {
        ASSERT_EQ(SetUpChannel(sdk, 0, c, 0, 1), 0);
        ASSERT_EQ(sdk.S812_RegisterCallback(
                      [&](const uint8_t* buffer, int32_t length, int32_t board, int32_t channel) {
                          // The flag is set if any frame is delivered on the test's own thread
                          // instead of the library thread.
                          if (std::this_thread::get_id() == caller) onCallerThread = true;
                          std::lock_guard<std::mutex> guard(lock);
                          EXPECT_EQ(board, 0);
                          frames[channel]++;
                          lengths[channel] = length;
                          int top = 0;
                          bool grey = true;
                          // Bytes come in pairs: the even byte carries luma and the odd byte must
                          // be 128.
                          for (int32_t i = 0; i + 1 < length; i += 2) {
                              top = std::max<int>(top, buffer[i]);
                              grey = grey && buffer[i + 1] == 128;
                          }
                          maxLuma[channel] = top;
                          oddBytesGrey[channel] = grey;
                          return 0;
                      },
                      nullptr, 0, c),
                  0);
    }
    for (int c = 0; c < kChannels; ++c) ASSERT_EQ(sdk.S812_StartCallback(0, c), 0);
    // The wait needs three frames on every channel, including channel 2, because black frames are
    // still delivered.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        for (int f : frames)
            if (f < 3) return false;
        return true;
    }));
    for (int c = 0; c < kChannels; ++c) EXPECT_EQ(sdk.S812_StopStream(0, c), 0);
    EXPECT_EQ(sdk.S812_CloseBoard(0), 0);
    // The arrays are read under the same lock the callbacks take, after the streams are stopped
    // and the board is closed.
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_FALSE(onCallerThread.load());
    for (int c = 0; c < kChannels; ++c) {
        // 352 x 240 pixels at two bytes each makes 168,960 bytes.
        EXPECT_EQ(lengths[c], 352 * 240 * 2) << c;
        EXPECT_TRUE(oddBytesGrey[c]) << c;
        if (c == 2) EXPECT_EQ(maxLuma[c], 0);
        else EXPECT_GT(maxLuma[c], 0) << c;
    }
    int32_t present = -1, second = 0;
    // A second simulator with the same settings is opened to read the status of channel 2.
    SimS812 fresh(s);
    ASSERT_EQ(fresh.S812_OpenBoard(0), 0);
    ASSERT_EQ(fresh.S812_GetVidStatus(present, second, 0, 2), 0);
    EXPECT_EQ(present, 0);
}

TEST(SimS812Test, AStalledBoardStopsDeliveringAndStopStreamEndsTheThread) {
    SimS812Settings s = Quiet();
    // With the stall set to 5, frames 1 to 5 arrive and then none of any channel.
    s.stallAfterFrames = 5;
    SimS812 sdk(s);
    ASSERT_EQ(sdk.S812_OpenBoard(0), 0);
    std::atomic<int> frames{0};
    ASSERT_EQ(SetUpChannel(sdk, 0, 0, 0, 1), 0);
    ASSERT_EQ(sdk.S812_RegisterCallback([&](const uint8_t*, int32_t, int32_t, int32_t) { return ++frames, 0; },
                                        nullptr, 0, 0),
              0);
    ASSERT_EQ(sdk.S812_StartCallback(0, 0), 0);
    ASSERT_TRUE(test_support::WaitUntil([&] { return frames.load() >= 5; }));
    // Well past the stall: still five.
    test_support::WaitUntil([&] { return frames.load() > 5; }, 0.5);
    EXPECT_EQ(frames.load(), 5);
    // The simulator's own count agrees with the callback's.
    EXPECT_EQ(sdk.FramesDelivered(0), 5);
    // Stopping a stalled stream still returns 0.
    EXPECT_EQ(sdk.S812_StopStream(0, 0), 0);
}

TEST(SimS812Test, ChoiceNeedsTheSimulatedSettingAndReadsTheEnvironment) {
    test_support::TempFolder folder;
    unsetenv("ORVI_GRABBER");
    // Without ORVI_GRABBER set to simulated, MakeS812Sdk gives no simulator.
    EXPECT_EQ(MakeS812Sdk({1, 2, 3, 4, 5, 6, 7, 8}), nullptr);
    setenv("ORVI_GRABBER", "simulated", 1);
    setenv("ORVI_S812_SIM_BOARDS", "2", 1);
    setenv("ORVI_S812_SIM_FAIL", "S812_OpenBoard", 1);
    setenv("ORVI_S812_SIM_FAIL_CODE", "300", 1);
    setenv("ORVI_S812_SIM_JOURNAL", folder.File("journal.txt").c_str(), 1);
    std::string problems;
    auto sdk = MakeS812Sdk({1, 2, 3, 4, 5, 6, 7, 8}, &problems);
    // The variables are cleared before the asserts, so a failed assert does not leave them set for
    // later tests.
    for (const char* name : {"ORVI_GRABBER", "ORVI_S812_SIM_BOARDS", "ORVI_S812_SIM_FAIL", "ORVI_S812_SIM_FAIL_CODE",
                             "ORVI_S812_SIM_JOURNAL"})
        unsetenv(name);
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(problems, "");
    int32_t count = 0;
    EXPECT_EQ(sdk->S812_GetNumDevices(count), 0);
    EXPECT_EQ(count, 2);
    // Board 1 exists because two boards are reported. OpenBoard still fails, with code 300,
    // because the failure names no channel.
    EXPECT_EQ(sdk->S812_OpenBoard(1), 300);
    // The journal file holds both calls, failures included, in call order.
    EXPECT_EQ(test_support::FileLines(folder.File("journal.txt")),
              (std::vector<std::string>{"S812_GetNumDevices(count) = 0", "S812_OpenBoard(1) = 300"}));
}
