// A dongle's set-up and frame grab on the simulated devices: bounded waits, the size checks,
// the device lines and the ring slots' spare bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/grabbers/video/dongle_device.h"
#include "platform/grabbers/video/video_sim.h"
#include "base/clock.h"

using common::station::CaptureSettings;

using namespace grabbers::video;

namespace {

CaptureSettings Settings(int rows, int cols) {
    CaptureSettings s;
    s.defaultFlag = 0;
    s.frameRate = 30;
    s.rows = rows;
    s.cols = cols;
    s.framesPerFF = 64;
    s.connectionType = -1;
    s.videoFormat = 0;
    s.swapRedBlue = 0;
    s.flipVertical = 1;
    s.deviceIndex = {0, 1, 2, -1, -1, -1, -1, -1};
    s.camera = {101, 102, 103, -1, -1, -1, -1, -1};
    s.brightness = {50, 25, 101, 0, 0, 0, 0, 0};
    s.contrast = {40, 75, -1, 0, 0, 0, 0, 0};
    return s;
}

SimVideoSettings Sim(int devices) {
    SimVideoSettings s;
    s.devices = devices;
    s.sky.meteorIntervalSeconds = 0;
    return s;
}

struct Collect {
    std::string text;
    DongleMessages Sink() {
        return [this](const std::string& t) { text += t; };
    }
};

class DongleDeviceTest : public ::testing::Test {
protected:
    // Ten times faster: the 5-second waits take half a second.
    void SetUp() override { os::ConfigureClock(0.0, 10.0); }
    void TearDown() override { os::ConfigureClock(0.0, 1.0); }
};

}  // namespace

// The rate is measured over 30 frames of the clock: a busy machine may miss frames and measure
// less, but never more than the camera gives, and a camera that delivers never measures 0.
TEST_F(DongleDeviceTest, SetsUpTheDeviceOfItsLineAndMeasuresTheRate) {
    for (int cameraRate : {30, 5}) {
        SCOPED_TRACE(cameraRate);
        SimVideoKit kit(Sim(2));
        DongleDevice d;
        Collect out;
        CaptureSettings settings = Settings(48, 64);  // small frames: drawing keeps up with the clock
        settings.frameRate = cameraRate;
        // A minute of the clock for each frame: a stalled test thread does not end the measurement.
        ASSERT_EQ(videoDeviceSetup(kit, d, settings, 1, out.Sink(), 60000.0), 1) << out.text;
        EXPECT_EQ(d.camera, 102);
        EXPECT_EQ(d.rows, 48);
        EXPECT_EQ(d.cols, 64);
        EXPECT_EQ(d.framesPerFF, 64);
        EXPECT_EQ(d.flip, 1);
        EXPECT_GE(d.frameRate, 1);
        EXPECT_LE(d.frameRate, cameraRate + 1);
        EXPECT_FLOAT_EQ(kit.Setting(1, VideoProperty::Brightness), 0.25f);
        EXPECT_FLOAT_EQ(kit.Setting(1, VideoProperty::Contrast), 0.75f);
        EXPECT_NE(out.text.find("Device number 1 found in DonglesConfig.txt list of devices\n"), std::string::npos);
        EXPECT_NE(out.text.find(" Video device 1 is size 64 x 48 and operates at " + std::to_string(d.frameRate) +
                                " fps \n"),
                  std::string::npos)
            << out.text;
        EXPECT_EQ(d.ring[0].size(), 64u * 48u * 3u + 2u);
    }
}

TEST_F(DongleDeviceTest, BrightnessOutsidePercentIsNotSet) {
    SimVideoKit kit(Sim(3));
    DongleDevice d;
    Collect out;
    ASSERT_EQ(videoDeviceSetup(kit, d, Settings(480, 640), 2, out.Sink()), 1) << out.text;
    EXPECT_EQ(kit.Setting(2, VideoProperty::Brightness), -1.0f);
    EXPECT_EQ(kit.Setting(2, VideoProperty::Contrast), -1.0f);
}

TEST_F(DongleDeviceTest, ADeviceThatNeverDeliversIsSetUpWithRateZeroWithinTheWait) {
    SimVideoSettings sim = Sim(1);
    sim.silent = {0};
    SimVideoKit kit(sim);
    DongleDevice d;
    Collect out;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(videoDeviceSetup(kit, d, Settings(480, 640), 0, out.Sink()), 1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(d.frameRate, 0);
    EXPECT_NE(out.text.find(" operates at 0 fps"), std::string::npos) << out.text;
    EXPECT_EQ(GrabDongleFrame(kit, d, out.Sink()), 0);
    EXPECT_NE(out.text.find(" ----> No Video Signal Detected for Channel 0\n"), std::string::npos);
}

TEST_F(DongleDeviceTest, SizeChecksOnlyForTheSizesTheSettingsGive) {
    const struct {
        int rows, cols;
        int expected;
        const char* message;
    } cases[] = {
        {480, 640, 0, " ===> ERROR: Did not setup up device 0 to desired cols = 640  Actual cols = 320\n"},
        {-1, -1, 1, nullptr},  // plain set-up: the device's own size stands
    };
    for (const auto& c : cases) {
        SimVideoSettings sim = Sim(1);
        sim.fixedSize[0] = {320, 240};
        SimVideoKit kit(sim);
        DongleDevice d;
        Collect out;
        EXPECT_EQ(videoDeviceSetup(kit, d, Settings(c.rows, c.cols), 0, out.Sink()), c.expected) << out.text;
        if (c.message) {
            EXPECT_NE(out.text.find(c.message), std::string::npos) << out.text;
            EXPECT_NE(out.text.find(" ===> ERROR: Did not setup up device 0 properly in videoDeviceSetup\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(d.rows, 240);
            EXPECT_EQ(d.cols, 320);
        }
    }
}

TEST_F(DongleDeviceTest, FormatRefusedFailsTheSetUp) {
    SimVideoSettings sim = Sim(1);
    sim.failCall = "SetFormat";
    SimVideoKit kit(sim);
    DongleDevice d;
    Collect out;
    EXPECT_EQ(videoDeviceSetup(kit, d, Settings(480, 640), 0, out.Sink()), 0);
    EXPECT_NE(out.text.find(" ===> ERROR: Did not setup up device 0 to video format 0 in videoDeviceSetup\n"),
              std::string::npos);
}

// With the colour swap the frame lands 2 bytes into its slot: the spare bytes hold it (the
// sanitizer build catches a write past the slot), and the grey frame is the one byte of every
// pixel the station has always taken.
TEST_F(DongleDeviceTest, SwappedFramesStayInsideTheirSlots) {
    for (int swap : {0, 1}) {
        SimVideoSettings sim = Sim(1);
        sim.uniformLevel = 77;
        SimVideoKit kit(sim);
        CaptureSettings s = Settings(48, 64);
        s.swapRedBlue = swap;
        DongleDevice d;
        Collect out;
        ASSERT_EQ(videoDeviceSetup(kit, d, s, 0, out.Sink()), 1) << out.text;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(GrabDongleFrame(kit, d, out.Sink()), 1);
        std::vector<uint8_t> grey(48 * 64);
        DongleGreyFrame(d, grey.data());
        // Pixel p reads byte 3p + 1 of the slot: with the swap that is byte 3p - 1 of the frame
        // (pixel 0 reads a byte the set-up's warm-up left there).
        for (size_t p = 0; p < grey.size(); ++p) ASSERT_EQ(grey[p], 77) << p;
        EXPECT_EQ(d.Slot()[d.SlotBytes() - 1], swap ? 77 : 0);
    }
}
