// The 2255 as the session's device, on the simulated grabber.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "capture/grab2255/device_frames.h"
#include "platform/grabbers/s2255/s2255_sim.h"
#include "base/clock.h"
#include "tests/support/wait.h"

using common::station::CaptureSettings;

namespace grab2255 {
namespace {

using grabbers::s2255::SimS2255;
using grabbers::s2255::SimS2255Settings;

// The simulated 2255 of four cameras without meteors, set up, acquiring and warmed up.
struct StartedDevice {
    static SimS2255Settings Settings() {
        SimS2255Settings sim;
        sim.cameras = {101, 102, 103, 104};
        sim.sky.meteorIntervalSeconds = 0.0;
        return sim;
    }
    StartedDevice() : sdk(Settings()), device(sdk) {
        CaptureSettings settings;
        settings.framesPerFF = 256;
        settings.videoFormat = 0;
        device.SetUp(settings, {101, 102, 103, 104}, [](const std::string&) {});
        device.SetFrameTimeout(5000.0);
        device.Start();
    }
    // Declared first so that the device outlives the routines that stop it.
    SimS2255 sdk;
    DeviceFrames device;
};

TEST(DeviceFrames, TheFirstFrameOfTheCaptureIsFilledAfterTheWait) {
    StartedDevice started;
    SimS2255& sdk = started.sdk;
    DeviceFrames& device = started.device;
    device.WhileWaiting();
    // The device fills all four buffers of each channel and then has none free: it loses a frame.
    const int64_t lostAfterTheWait = sdk.FramesLost(0);
    ASSERT_TRUE(test_support::WaitUntil([&] { return sdk.FramesLost(0) > lostAfterTheWait; }))
        << "the device never ran out of buffers";
    const int64_t filledDuringTheWait = sdk.FramesFilled(0);

    const uint8_t* frame = nullptr;
    for (int pass = 0; pass < 200 && frame == nullptr; ++pass) {
        int ch = device.WaitFrame(5000.0);
        ASSERT_GE(ch, 0);
        const uint8_t* ready = device.ReadyFrame(ch);
        if (ch == 0) frame = ready;
        else if (ready != nullptr) device.GiveBack(ch);
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(sdk.FramesFilled(0), filledDuringTheWait) << "a frame held since the wait was handed over";
    device.GiveBack(0);
    device.Stop();
}

// The pictures taken while the capture has not begun (the first display, the wait, the seed of
// each channel's picture) come only from a buffer that the device has filled and not got back:
// one that it may be filling on its own thread is never read.
TEST(DeviceFrames, PicturesComeOnlyFromBuffersTheDeviceHasFilledAndNotGotBack) {
    StartedDevice started;
    SimS2255& sdk = started.sdk;
    DeviceFrames& device = started.device;
    for (int c = 0; c < 4; ++c) sdk.LimitFrames(c, 0);
    device.WhileWaiting();  // every buffer given back, none filled again
    EXPECT_EQ(device.FirstBuffer(0), nullptr);
    EXPECT_EQ(device.Picture(), nullptr);

    sdk.LimitFrames(0, 1);
    const uint8_t* seed = device.FirstBuffer(0);
    ASSERT_NE(seed, nullptr) << "the frame the device filled";
    EXPECT_EQ(device.Picture(), seed);
    EXPECT_EQ(device.ReadyFrame(0), seed) << "held until the capture takes it";
    device.GiveBack(0);
    device.Stop();
}

// The drain before the first capture frame gives back only the buffers the device has filled,
// in its order, and forgets their signals: whether 0, 1, 2, 3 or 4 buffers were filled, the
// program's buffer index stays the device's and every later frame reaches the program.
TEST(DeviceFrames, TheDrainBeforeTheFirstFrameKeepsTheProgramOnTheDevicesBuffers) {
    for (int64_t filled = 0; filled <= 4; ++filled) {
        SCOPED_TRACE(testing::Message() << filled << " buffers filled before the drain");
        StartedDevice started;
        SimS2255& sdk = started.sdk;
        DeviceFrames& device = started.device;
        // The device stops filling; the wait gives back what it holds.
        for (int c = 0; c < 4; ++c) sdk.LimitFrames(c, 0);
        device.WhileWaiting();
        // Exactly `filled` buffers of every channel are filled again.
        std::array<int64_t, 4> target{};
        for (int c = 0; c < 4; ++c) {
            target[static_cast<size_t>(c)] = sdk.FramesFilled(c) + filled;
            sdk.LimitFrames(c, filled);
        }
        const double deadline = os::ClockSeconds() + 20.0;
        for (int c = 0; c < 4; ++c)
            while (sdk.FramesFilled(c) < target[static_cast<size_t>(c)] && os::ClockSeconds() < deadline)
                os::SleepMs(5.0);
        for (int c = 0; c < 4; ++c) ASSERT_EQ(sdk.FramesFilled(c), target[static_cast<size_t>(c)]) << "channel " << c;

        // The first wait of the capture drains them; then the device runs freely.
        int ch = device.WaitFrame(1.0);
        if (ch >= 0 && device.ReadyFrame(ch) != nullptr) device.GiveBack(ch);
        for (int c = 0; c < 4; ++c) sdk.LimitFrames(c, -1);
        std::array<int, 4> frames{};
        const double framesDeadline = os::ClockSeconds() + 30.0;
        while (*std::min_element(frames.begin(), frames.end()) < 12 && os::ClockSeconds() < framesDeadline) {
            ch = device.WaitFrame(5000.0);
            ASSERT_GE(ch, 0) << "no frame for 5 s: the program waits on a buffer the device does not fill";
            if (device.ReadyFrame(ch) == nullptr) continue;
            ++frames[static_cast<size_t>(ch)];
            device.GiveBack(ch);
        }
        for (int c = 0; c < 4; ++c) EXPECT_GE(frames[static_cast<size_t>(c)], 12) << "channel " << c;
        device.Stop();
    }
}

}  // namespace
}  // namespace grab2255
