// The 2255 as the session's device, on the simulated grabber.
#include <gtest/gtest.h>

#include "capture/grab2255/device_frames.h"
#include "platform/grabbers/s2255/s2255_sim.h"
#include "platform/os/clock.h"
#include "tests/support/wait.h"

namespace grab2255 {
namespace {

using grabbers::s2255::SimS2255;
using grabbers::s2255::SimS2255Settings;

TEST(DeviceFrames, TheFirstFrameOfTheCaptureIsFilledAfterTheWait) {
    SimS2255Settings sim;
    sim.cameras = {101, 102, 103, 104};
    sim.sky.meteorIntervalSeconds = 0.0;
    // Declared first so that the device outlives the routines that stop it.
    SimS2255 sdk(sim);
    DeviceFrames device(sdk);
    CaptureSettings settings;
    settings.framesPerFF = 256;
    settings.videoFormat = 0;
    device.SetUp(settings, {101, 102, 103, 104}, [](const std::string&) {});
    device.SetFrameTimeout(5000.0);
    device.Start();
    device.WhileWaiting();
    // The device fills all four buffers of each channel and then has none free.
    os::SleepMs(400.0);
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

TEST(DeviceFrames, ADrainWithSomeBuffersStillEmptyKeepsStepWithTheDevice) {
    SimS2255Settings sim;
    sim.cameras = {101, 102, 103, 104};
    sim.sky.meteorIntervalSeconds = 0.0;
    SimS2255 sdk(sim);
    DeviceFrames device(sdk);
    CaptureSettings settings;
    settings.framesPerFF = 256;
    settings.videoFormat = 0;
    device.SetUp(settings, {101, 102, 103, 104}, [](const std::string&) {});
    device.SetFrameTimeout(test_support::kPatientMs);
    device.Start();
    device.WhileWaiting();  // afterwards every buffer is filled
    // Two of channel 1's buffers given back just before the drain of the first capture frame:
    // the drain meets two filled buffers and two the device has still to fill.
    device.GiveBack(0);
    device.GiveBack(0);
    // Channel 1 must go on giving frames among the other channels' (4 channels, 40 frames each).
    int frames = 0;
    for (int pass = 0; pass < 400 && frames < 40; ++pass) {
        int ch = device.WaitFrame(10000.0);
        ASSERT_GE(ch, 0) << "no frame of any channel";
        const uint8_t* ready = device.ReadyFrame(ch);
        if (ready == nullptr) continue;
        frames += ch == 0 ? 1 : 0;
        device.GiveBack(ch);
    }
    EXPECT_EQ(frames, 40) << "channel 1 lost step with the device";
    device.Stop();
}

}  // namespace
}  // namespace grab2255
