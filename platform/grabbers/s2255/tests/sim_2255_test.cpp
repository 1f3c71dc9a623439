// The device routines on the simulated 2255: the order and results a capture program relies on,
// and the device faults it must meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "platform/grabbers/s2255/device_2255.h"
#include "platform/grabbers/s2255/s2255_choice.h"
#include "platform/grabbers/s2255/s2255_sim.h"
#include "platform/grabbers/s2255/tests/settings_2255.h"
#include "tests/support/wait.h"

using namespace grabbers::s2255;
using s2255_test::Settings;
using test_support::kPatientMs;

namespace {

// The base for every test: cameras 101..104 and a meteor interval of 0.0; each test changes only
// the fields it exercises.
SimS2255Settings Quiet() {
    SimS2255Settings s;
    s.cameras = {101, 102, 103, 104};
    s.sky.meteorIntervalSeconds = 0.0;
    return s;
}

// Appends every message the routines send, in order, so a test can look for one exact line or
// compare the whole text. The sink captures this, so the Console must outlive its use.
struct Console {
    std::string text;
    Messages2255 Sink() {
        return [this](const std::string& s) { text += s; };
    }
};

// n must be nonzero; a black frame gives 0.0.
double Mean(const uint8_t* p, size_t n) { return std::accumulate(p, p + n, 0.0) / static_cast<double>(n); }

}  // namespace

TEST(Sim2255, RunsTheCaptureSequenceWithAChannelWithoutSignal) {
    // signal index 2 is channel 3, so that channel reports no video and gives black frames.
    SimS2255Settings settings = Quiet();
    settings.signal[2] = false;
    // Declared first so the device, which fills its buffers until it stops, goes first.
    Channel2255 ch[4];
    SimS2255 sdk(settings);
    Console console;
    S2255Handle handle = 0;
    ASSERT_EQ(Open2255Device(sdk, handle), 1);
    for (int c = 0; c < 4; ++c)
        ASSERT_EQ(videoChannelSetup2255(sdk, c, Settings(0, 0, 1), handle, ch[c], console.Sink()), 0);
    // With framesPerFF 0 the setup is expected to choose 256; the third Settings argument of 1 is
    // expected to give flag7 1. A channel without signal reports its rate as -30.
    EXPECT_EQ(ch[0].rows, 480);
    EXPECT_EQ(ch[0].cols, 640);
    EXPECT_EQ(ch[0].frameRate, 30);
    EXPECT_EQ(ch[0].framesPerFF, 256);
    EXPECT_EQ(ch[0].flag7, 1);
    EXPECT_EQ(ch[2].frameRate, -30);
    EXPECT_NE(console.text.find(" 60 Hz NTSC video signal present for channel 1\n"), std::string::npos);
    EXPECT_NE(console.text.find(" No video signal present for channel 3 in videoChannelSetup2255\n\n"), std::string::npos);
    EXPECT_NE(console.text.find(" Video channel 4 is size 640 x 480 and operates at 30 fps \n\n"), std::string::npos);

    for (auto& c : ch) ASSERT_EQ(videoStartContinuousCapture2255(sdk, c, console.Sink()), 0);
    // The simulator has one event set for the whole device, so channel 1's pointer also carries
    // the signals of the other three channels.
    AcquireEvents* events = ch[0].acquireEvents;
    ASSERT_NE(events, nullptr);
    int frames[4] = {};
    double means[4] = {};
    // Every channel's frames come at the same rate: a run that needs far more frames than the
    // two channels' three each is starving one of them, and fails instead of waiting for ever.
    for (int handled = 0; frames[0] < 3 || frames[2] < 3; ++handled) {
        // At 30 frames a second on each of four channels, 400 handled frames is far more than
        // three frames each on channels 1 and 3 need.
        ASSERT_LT(handled, 400) << "frames of channels 1 and 3: " << frames[0] << ", " << frames[2];
        int c = events->WaitAny(kPatientMs);
        ASSERT_GE(c, 0) << "no frame";
        // videoCheckGrab2255 is expected to return 3 for a filled buffer.
        ASSERT_EQ(videoCheckGrab2255(sdk, ch[c], console.Sink()), 3);
        means[c] = Mean(CurrentFrame2255(ch[c]), static_cast<size_t>(ch[c].frameSize));
        ++frames[c];
        int buffer = ch[c].currentBuffer;
        EXPECT_EQ(DequeueBuffer2255(sdk, ch[c], console.Sink()), 0);
        // Buffers are taken in turn around the four, so 3 wraps to 0.
        EXPECT_EQ(ch[c].currentBuffer, (buffer + 1) % 4);
    }
    EXPECT_GT(means[0], 15.0) << "a channel with signal shows the sky";
    EXPECT_EQ(means[2], 0.0) << "a channel without signal is black";
    for (auto& c : ch) EXPECT_EQ(StopContinuousCapture2255(sdk, c, console.Sink()), 0);
    // After every channel stops, no signal arrives within 100 ms.
    EXPECT_EQ(events->WaitAny(100.0), -1) << "no frames after the stop";
    EXPECT_EQ(sdk.S2255_DeviceClose(handle), 0);
    EXPECT_EQ(console.text.find("ERROR"), std::string::npos) << console.text;
}

TEST(Sim2255, PalGivesLargerSlowerFrames) {
    SimS2255Settings settings = Quiet();
    settings.standard = kModePal;
    Channel2255 ch;
    SimS2255 sdk(settings);
    Console console;
    S2255Handle handle = 0;
    ASSERT_EQ(Open2255Device(sdk, handle), 1);
    ASSERT_EQ(videoChannelSetup2255(sdk, 0, Settings(64, 3, 0), handle, ch, console.Sink()), 0);
    EXPECT_EQ(ch.rows, 576);
    EXPECT_EQ(ch.cols, 704);
    EXPECT_EQ(ch.frameRate, 25);
    // One byte per pixel: 704 x 576 = 405504.
    EXPECT_EQ(ch.frameSize, 405504);
    EXPECT_EQ(ch.framesPerFF, 64);
    EXPECT_NE(console.text.find(" 50 Hz PAL video signal present for channel 1\n"), std::string::npos);
    ASSERT_EQ(videoStartContinuousCapture2255(sdk, ch, console.Sink()), 0);
    EXPECT_EQ(ch.acquireEvents->WaitAny(kPatientMs), 0);
    EXPECT_EQ(videoCheckGrab2255(sdk, ch, console.Sink()), 3);
}

// The count of devices is returned as Open2255Device's result: a negative count passes through
// unchanged, a device that cannot be opened gives 999, and a failing enumeration gives 0.
TEST(Sim2255, OpenResultsFollowTheDevicesFound) {
    const struct {
        const char* name;
        int devices;
        bool openFails;
        const char* failCall;
        int32_t expected;
    } cases[] = {
        {"one device", 1, false, "", 1},
        {"two devices", 2, false, "", 2},
        {"none", 0, false, "", 0},
        {"kit error count", -3, false, "", -3},
        {"found but cannot open", 1, true, "", 999},
        {"enumeration fails", 1, false, "S2255_Enumerate", 0},
    };
    for (const auto& c : cases) {
        SimS2255Settings s = Quiet();
        s.devicesFound = c.devices;
        s.openFails = c.openFails;
        s.failCall = c.failCall;
        SimS2255 sdk(s);
        S2255Handle handle = 0;
        EXPECT_EQ(Open2255Device(sdk, handle), c.expected) << c.name;
    }
}

// failChannel counts from 1 while setupChannel counts from 0, so a failure on channel 2 leaves
// setup of index 0 succeeding and fails index 1 with code 3. An empty message means the text is
// not checked.
TEST(Sim2255, FailingCallsGiveTheRoutinesCodesAndMessages) {
    const struct {
        const char* failCall;
        int failChannel;
        int videoFormat;
        int setupChannel;   // 0..3
        int32_t setupCode;
        const char* message;
    } cases[] = {
        {"", 0, 2, 0, 2, " ===> ERROR: videoFormat 2 not implemented in videoChannelSetup2255\n"},
        {"", 0, 0, 4, 1, " ===> ERROR: Channel number minus one 4 must be 0,1,2,3\n"},
        {"S2255_SetMode", 0, 0, 0, 3, " ===> ERROR: Could not SetMode for channel 1 in videoChannelSetup2255\n"},
        {"S2255_SetMode", 2, 0, 0, 0, ""},
        {"S2255_SetMode", 2, 0, 1, 3, " ===> ERROR: Could not SetMode for channel 2 in videoChannelSetup2255\n"},
        {"S2255_GetImageSize", 0, 1, 0, 4,
         " ===> ERROR: image size -1 does not match video format 1 size for Sensoray 2255\n"},
        {"S2255_RegBuffer", 0, 0, 3, 6, " ===> ERROR: Could not Register Buffers for channel 4 in videoChannelSetup2255\n"},
        {"S2255_GetVidStatus", 0, 0, 0, 7,
         " ===> ERROR: Could not do a video status for channel 1 in videoChannelSetup2255\n\n"},
    };
    for (const auto& c : cases) {
        SimS2255Settings s = Quiet();
        s.failCall = c.failCall;
        s.failChannel = c.failChannel;
        Channel2255 ch;
        SimS2255 sdk(s);
        Console console;
        S2255Handle handle = 0;
        ASSERT_EQ(Open2255Device(sdk, handle), 1);
        EXPECT_EQ(videoChannelSetup2255(sdk, c.setupChannel, Settings(0, c.videoFormat, 0), handle, ch,
                                        console.Sink()),
                  c.setupCode)
            << c.failCall << " " << c.setupChannel;
        if (*c.message) {
            EXPECT_EQ(console.text, c.message);
        }
    }

    // The acquisition calls.
    for (const char* call : {"S2255_StartAcquire", "S2255_QueryBuf", "S2255_DqBuf", "S2255_StopAcquire"}) {
        SimS2255Settings s = Quiet();
        s.failCall = call;
        Channel2255 ch;
        SimS2255 sdk(s);
        Console console;
        S2255Handle handle = 0;
        ASSERT_EQ(Open2255Device(sdk, handle), 1);
        ASSERT_EQ(videoChannelSetup2255(sdk, 1, Settings(0, 0), handle, ch, console.Sink()), 0);
        std::string call_ = call;
        EXPECT_EQ(videoStartContinuousCapture2255(sdk, ch, console.Sink()), call_ == "S2255_StartAcquire" ? 1 : 0);
        EXPECT_EQ(videoCheckGrab2255(sdk, ch, console.Sink()) == 1, call_ == "S2255_QueryBuf") << call;
        EXPECT_EQ(DequeueBuffer2255(sdk, ch, console.Sink()) == 1, call_ == "S2255_DqBuf") << call;
        if (call_ == "S2255_DqBuf") {
            // A failed give-back leaves currentBuffer at 0, so the same buffer is tried again.
            EXPECT_EQ(ch.currentBuffer, 0) << "a failed give-back keeps the index";
        }
        EXPECT_EQ(StopContinuousCapture2255(sdk, ch, console.Sink()), call_ == "S2255_StopAcquire" ? 1 : 0);
        const char* expected = call_ == "S2255_StartAcquire"
                                   ? " ===> ERROR: Could not start continuous grab for channel 2 in videoStartContinuousCapture2255\n"
                               : call_ == "S2255_QueryBuf"
                                   ? " ===> ERROR: Failure message in QueryBuf for channel 2 framerate 30 in videoCheckGrab2255\n"
                               : call_ == "S2255_DqBuf"
                                   ? " ===> ERROR: Failure mesaage in QueryBuf for channel 2 in videoCheckGrab2255\n"
                                   : " ===> ERROR: Could not stop continuous grab for channel 2 in videoChannelSetup2255\n";
        EXPECT_NE(console.text.find(expected), std::string::npos) << call << ": " << console.text;
    }
}

TEST(Sim2255, StallsAndLostFrames) {
    {
        SimS2255Settings s = Quiet();
        // After three filled frames the device fills nothing more, even though each buffer is
        // given back.
        s.stallAfterFrames = 3;
        Channel2255 ch;
        SimS2255 sdk(s);
        S2255Handle handle = 0;
        ASSERT_EQ(Open2255Device(sdk, handle), 1);
        ASSERT_EQ(videoChannelSetup2255(sdk, 0, Settings(0, 0), handle, ch, [](const std::string&) {}), 0);
        ASSERT_EQ(videoStartContinuousCapture2255(sdk, ch), 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(ch.acquireEvents->WaitAny(kPatientMs), 0);
            DequeueBuffer2255(sdk, ch);
        }
        EXPECT_EQ(ch.acquireEvents->WaitAny(300.0), -1) << "a stalled device fills nothing more";
        EXPECT_EQ(sdk.FramesFilled(0), 3);
    }
    {
        // Every other frame lost by the device; and buffers never given back stop the fills.
        SimS2255Settings s = Quiet();
        // No buffer is given back here, so after the four fills every later frame is lost; of 14
        // frames at least 10 are lost, whether dropped or left without a free buffer.
        s.dropEvery = 2;
        Channel2255 ch;
        SimS2255 sdk(s);
        S2255Handle handle = 0;
        ASSERT_EQ(Open2255Device(sdk, handle), 1);
        ASSERT_EQ(videoChannelSetup2255(sdk, 0, Settings(0, 0), handle, ch, [](const std::string&) {}), 0);
        ASSERT_EQ(videoStartContinuousCapture2255(sdk, ch), 0);
        ASSERT_TRUE(test_support::WaitUntil([&] { return sdk.FramesFilled(0) + sdk.FramesLost(0) >= 14; }));
        EXPECT_EQ(sdk.FramesFilled(0), 4) << "only the four buffers are filled";
        EXPECT_GE(sdk.FramesLost(0), 10);
        // Channel numbers in kit calls count from 1, so this asks about channel index 0's first
        // buffer, which is still filled.
        EXPECT_EQ(sdk.S2255_QueryBuf(handle, 1, 0), kBufferReady);
    }
}

TEST(Sim2255, ChoiceAndSettingsComeFromTheEnvironment) {
    unsetenv("ORVI_GRABBER");
    // The backend is simulated only when ORVI_GRABBER says "simulated".
    EXPECT_EQ(S2255BackendFromEnvironment(), S2255Backend::V4l2) << "never simulated unless asked";
    setenv("ORVI_GRABBER", "simulated", 1);
    EXPECT_EQ(S2255BackendFromEnvironment(), S2255Backend::Simulated);
    unsetenv("ORVI_GRABBER");

    // Channel 9 is outside 1..4: it is reported in problems in quotes, while 2 and 4 still clear
    // signal[1] and signal[3].
    setenv("ORVI_S2255_SIM_NO_SIGNAL", "2,4,9", 1);
    setenv("ORVI_S2255_SIM_STANDARD", "PAL", 1);
    setenv("ORVI_S2255_SIM_FAIL", "S2255_SetMode:3", 1);
    // "two" cannot be read, so devicesFound keeps its default of 1 and the variable is named in
    // problems.
    setenv("ORVI_S2255_SIM_DEVICES", "two", 1);
    setenv("ORVI_SKY_SEED", "99", 1);
    std::string problems;
    SimS2255Settings s = SimS2255SettingsFromEnvironment({1, 2, 3, 4}, &problems);
    // Every variable is unset at once so later tests in the process read the defaults.
    for (const char* name : {"ORVI_S2255_SIM_NO_SIGNAL", "ORVI_S2255_SIM_STANDARD", "ORVI_S2255_SIM_FAIL",
                             "ORVI_S2255_SIM_DEVICES", "ORVI_SKY_SEED"})
        unsetenv(name);
    EXPECT_TRUE(s.signal[0]);
    EXPECT_FALSE(s.signal[1]);
    EXPECT_FALSE(s.signal[3]);
    EXPECT_EQ(s.standard, kModePal);
    EXPECT_EQ(s.failCall, "S2255_SetMode");
    EXPECT_EQ(s.failChannel, 3);
    EXPECT_EQ(s.devicesFound, 1);
    EXPECT_EQ(s.sky.seed, 99u);
    EXPECT_NE(problems.find("ORVI_S2255_SIM_DEVICES"), std::string::npos) << problems;
    EXPECT_NE(problems.find("\"9\""), std::string::npos) << problems;
}

TEST(Images2255, DecimateAndPasteTiles) {
    const int rows = 6, cols = 8;
    std::vector<uint8_t> image(rows * cols);
    for (int i = 0; i < rows * cols; ++i) image[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> half(3 * 4);
    // Keeps every second pixel of every second row: half[4] is input (2, 0) = 2 * 8 = 16, and
    // half[11] is input (4, 6) = 4 * 8 + 6 = 38.
    Decimate2x2255(image.data(), rows, cols, half.data());
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[1], 2);
    EXPECT_EQ(half[4], 16);   // row 1 = input row 2
    EXPECT_EQ(half[11], 38);  // (2, 3) = input (4, 6)

    // The mosaic is 16 wide and 6 high, room for 3 x 4 half-size tiles in 2 rows of 4; 255 marks
    // untouched bytes.
    std::vector<uint8_t> mosaic(2 * cols * rows, 255);
    PasteDetectionTile(13, image.data(), rows, cols, mosaic.data());  // tile 5: row 1, column 1
    const int mosaicCols = 2 * cols;
    // Tile row 1, column 1 starts at mosaic row 3, column 4, and holds the decimated image:
    // half[0] = 0 and half[1] = 2 here, half[11] = 38 at row 5, column 7.
    EXPECT_EQ(mosaic[3 * mosaicCols + 4], 0);       // tile's top-left
    EXPECT_EQ(mosaic[3 * mosaicCols + 5], 2);
    EXPECT_EQ(mosaic[5 * mosaicCols + 7], 38);      // its bottom-right
    EXPECT_EQ(mosaic[3 * mosaicCols + 3], 255);     // the tile to its left is untouched
    EXPECT_EQ(mosaic[2 * mosaicCols + 4], 255);     // and the one above
}
