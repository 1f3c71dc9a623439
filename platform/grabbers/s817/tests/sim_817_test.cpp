// The simulated 817: the set-up calls in the program's order, the per-frame poll (block done,
// buffer lent, buffer released) and the faults it can be told to give.
#include <gtest/gtest.h>

#include <set>

#include "platform/grabbers/s817/s817_choice.h"
#include "platform/grabbers/s817/s817_sim.h"
#include "base/clock.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using namespace grabbers::s817;

namespace {

// A zero meteor interval makes the sky schedule no meteors, so frames hold only background, stars
// and noise.
SimS817Settings Quiet() {
    SimS817Settings s;
    s.sky.meteorIntervalSeconds = 0.0;
    return s;
}

// Opens, sets the video mode and the capture mode of channels 1..count as the program does.
int32_t OpenAll(S817Sdk& sdk, int count) {
    S817Settings settings;
    for (int c = 1; c <= count; ++c)
        if (int32_t r = sdk.S817_OpenChannel(1, c, settings.words)) return r;
    for (int c = 1; c <= count; ++c)
        if (int32_t r = sdk.S817_SetVideoMode(1, c, settings.words)) return r;
    // SetCaptureMode is handed the words from index 7 on. The journal records five of them, and
    // the first two are the ones set here.
    settings.words[7] = 0;
    settings.words[8] = 2;
    for (int c = 1; c <= count; ++c)
        if (int32_t r = sdk.S817_SetCaptureMode(1, c, &settings.words[7])) return r;
    return 0;
}

}  // namespace

TEST(SimS817Test, SetUpIsJournalledWithTheCaptureModeWords) {
    SimS817 sdk(Quiet());
    ASSERT_EQ(OpenAll(sdk, 16), 0);
    std::vector<std::string> journal = sdk.Journal();
    // 16 channels times three set-up calls gives 48 lines: opens at 0..15, video modes at 16..31,
    // capture modes at 32..47.
    ASSERT_EQ(journal.size(), 48u);
    EXPECT_EQ(journal[0], "S817_OpenChannel(1, 1, settings) = 0");
    EXPECT_EQ(journal[16], "S817_SetVideoMode(1, 1, settings) = 0");
    EXPECT_EQ(journal[32], "S817_SetCaptureMode(1, 1, {0, 2, 60, 0, 8}) = 0");
    EXPECT_EQ(sdk.S817_CloseChannel(1, 16), 0);
    // Channel 17 lies outside 1..16, so closing it must fail.
    EXPECT_NE(sdk.S817_CloseChannel(1, 17), 0);
}

TEST(SimS817Test, TableOfFailingSetUpCalls) {
    struct Row {
        const char* call;
        long long channel;
        int32_t code;
    } rows[] = {{"S817_OpenChannel", 1, 5}, {"S817_SetVideoMode", 9, 300}, {"S817_SetCaptureMode", 16, -2}};
    // Each row fails one call on one channel. OpenAll stops at the first nonzero result, so that
    // call is the journal's last line. For example, channel 9 of SetVideoMode comes after 16 opens
    // and 8 video modes. A negative code such as -2 is still nonzero and is passed back.
    for (const Row& r : rows) {
        SimS817Settings s = Quiet();
        s.failure.call = r.call;
        s.failure.channel = r.channel;
        s.failure.code = r.code;
        SimS817 sdk(s);
        EXPECT_EQ(OpenAll(sdk, 16), r.code) << r.call;
        std::vector<std::string> journal = sdk.Journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_NE(journal.back().find(std::string(r.call) + "(1, " + std::to_string(r.channel)), std::string::npos)
            << journal.back();
    }
}

TEST(SimS817Test, EveryChannelGetsFramesInTurnAndBuffersGoBack) {
    SimS817Settings s = Quiet();
    // signal is indexed from 0, so index 3 is channel 4. That channel must come out all zero, with
    // no noise added.
    s.signal[3] = false;
    SimS817 sdk(s);
    ASSERT_EQ(OpenAll(sdk, 16), 0);
    std::set<int> seen;
    bool blackOnFour = true, skyElsewhere = false;
    // 64 polls are four per channel if the channels take strict turns. The test checks only that
    // all 16 appear.
    for (int i = 0; i < 64; ++i) {
        int32_t channel = 0, flags = 0;
        ASSERT_EQ(sdk.S817_BlockDone(1, 500, channel, flags), 0);
        ASSERT_GE(channel, 1);
        ASSERT_LE(channel, 16);
        EXPECT_EQ(flags, kBmpReady);
        seen.insert(channel);
        S817BufferRecord record;
        ASSERT_EQ(sdk.S817_GetBuffer(1, channel, record, kKindBmp), 0);
        ASSERT_EQ(record.bytes, kFrameBytes);
        // The brightest byte tells a black frame (0) from a sky frame, which has background and
        // noise above 0.
        int top = *std::max_element(record.image, record.image + record.bytes);
        if (channel == 4) blackOnFour = blackOnFour && top == 0;
        else skyElsewhere = skyElsewhere || top > 0;
        ASSERT_EQ(sdk.S817_ReleaseBuffer(1, channel, record.handle, kKindBmp), 0);
    }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_TRUE(blackOnFour);
    EXPECT_TRUE(skyElsewhere);
    // Every buffer lent out must have been given back.
    EXPECT_EQ(sdk.BuffersLent(), 64);
    EXPECT_EQ(sdk.BuffersReleased(), 64);
}

TEST(SimS817Test, FaultsTheProgramMustMeet) {
    {  // a stall: BlockDone gives up after its time-out
        SimS817Settings s = Quiet();
        // After three buffers, BlockDone never reports a finished block again.
        s.stallAfterBuffers = 3;
        SimS817 sdk(s);
        ASSERT_EQ(OpenAll(sdk, 2), 0);
        int32_t channel = 0, flags = 0;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(sdk.S817_BlockDone(1, 500, channel, flags), 0);
        double start = os::ClockSeconds();
        EXPECT_NE(sdk.S817_BlockDone(1, 100, channel, flags), 0);
        // The margin under 0.1 s allows for clock granularity while still proving that the call
        // waited for its time-out.
        EXPECT_GE(os::ClockSeconds() - start, 0.09);
    }
    {  // a channel number outside 1..16 every 50th buffer, JPEG buffers, short BMP buffers
        SimS817Settings s = Quiet();
        // Channel 17 comes once in 50 buffers, so exactly one of these polls must carry it, and
        // GetBuffer must refuse it.
        s.badChannel = 17;
        s.jpeg = true;
        // The BMP record reports 1000 bytes instead of a full frame.
        s.bufferBytes = 1000;
        SimS817 sdk(s);
        ASSERT_EQ(OpenAll(sdk, 16), 0);
        int bad = 0;
        for (int i = 0; i < 50; ++i) {
            int32_t channel = 0, flags = 0;
            ASSERT_EQ(sdk.S817_BlockDone(1, 500, channel, flags), 0);
            if (channel == 17) {
                ++bad;
                S817BufferRecord record;
                EXPECT_NE(sdk.S817_GetBuffer(1, channel, record, kKindBmp), 0);
                continue;
            }
            EXPECT_EQ(flags, kBmpReady | kJpegReady);
            S817BufferRecord record;
            ASSERT_EQ(sdk.S817_GetBuffer(1, channel, record, kKindBmp), 0);
            EXPECT_EQ(record.bytes, 1000);
            EXPECT_EQ(sdk.S817_ReleaseBuffer(1, channel, record.handle, kKindBmp), 0);
        }
        EXPECT_EQ(bad, 1);
    }
}

TEST(SimS817Test, ChoiceNeedsTheSimulatedSetting) {
    test_support::TempFolder folder;
    std::array<int, kChannels> cameras{};
    // Without ORVI_GRABBER set, no SDK is made.
    unsetenv("ORVI_GRABBER");
    EXPECT_EQ(MakeS817Sdk(cameras), nullptr);
    setenv("ORVI_GRABBER", "simulated", 1);
    // "Call:channel" form: OpenChannel fails on channel 2 only, with code 512 from the code
    // setting.
    setenv("ORVI_S817_SIM_FAIL", "S817_OpenChannel:2", 1);
    setenv("ORVI_S817_SIM_FAIL_CODE", "512", 1);
    setenv("ORVI_S817_SIM_JOURNAL", folder.File("j.txt").c_str(), 1);
    std::string problems;
    auto sdk = MakeS817Sdk(cameras, &problems);
    // The settings are removed before any assertion can end the test, so later tests never see
    // them.
    for (const char* name : {"ORVI_GRABBER", "ORVI_S817_SIM_FAIL", "ORVI_S817_SIM_FAIL_CODE", "ORVI_S817_SIM_JOURNAL"})
        unsetenv(name);
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(OpenAll(*sdk, 16), 512);
    // Channel 2's failure stops OpenAll, so the file holds exactly two lines.
    EXPECT_EQ(test_support::FileLines(folder.File("j.txt")),
              (std::vector<std::string>{"S817_OpenChannel(1, 1, settings) = 0", "S817_OpenChannel(1, 2, settings) = 512"}));
}
