#pragma once
// A station made by code in a temporary folder, and a frame device that feeds the session frame
// with frames of the simulated sky, for the capture session tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/frame_device.h"
#include "lib/capture/session.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"
#include "tests/support/files.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"

namespace capture_test {

using capture::Format;

// <root>/ORVI/Cal/ with CameraSites.txt and camera files, and a program folder <root>/bin/ with
// ReprocessParameters.txt and LASTSETTINGS.txt. The detector is the suite's stand-in spotter,
// which records its calls and reads the sky's truth log.
struct Station {
    test_support::TempFolder temp;
    std::filesystem::path root;
    std::string base, programFolder, truthLog, callLog;

    Station(const std::string& name, const std::vector<int>& cameras, double latitudeDeg = 45.0,
            double longitudeWestDeg = 75.0, int interleave = 2)
        : temp("capture_" + name), root(temp.Path()) {
        namespace fs = std::filesystem;
        base = root.string() + "/";
        programFolder = base + "bin/";
        fs::create_directories(base + "ORVI/Cal");
        fs::create_directories(programFolder);
        const station_maker::SiteSpec sites{.cameras = cameras,
                                      .latitudeDeg = latitudeDeg,
                                      .longitudeWestDeg = longitudeWestDeg,
                                      .code = "TST",
                                      .name = "Test Station {camera}",
                                      .cameraModel = "Test camera"};
        std::string error;
        EXPECT_TRUE(station_maker::WriteSites(base + "ORVI/Cal/", sites, &error)) << error;
        EXPECT_TRUE(station_maker::WriteProgramSettings(programFolder, interleave, "last settings\r\n", &error)) << error;
        truthLog = base + "SkyTruth.txt";
        callLog = base + "spotter_calls.txt";
        setenv("ORVI_SPOTTER_TRUTHLOG", truthLog.c_str(), 1);
        setenv("ORVI_SPOTTER_CALLLOG", callLog.c_str(), 1);
        setenv("ORVI_SPOTTER_SETTINGS", (base + "no_settings.txt").c_str(), 1);
    }
    ~Station() {
        for (const char* name : {"ORVI_SPOTTER_TRUTHLOG", "ORVI_SPOTTER_CALLLOG", "ORVI_SPOTTER_SETTINGS",
                                 "ORVI_SPOTTER_HANG", "ORVI_SPOTTER_MALFORMED", "ORVI_SPOTTER_FAULTMATCH"})
            unsetenv(name);
    }

    capture::SessionSettings Settings(const std::vector<int>& cameras) const {
        capture::SessionSettings s;
        s.baseFolder = base;
        s.programFolder = programFolder;
        s.detector = std::string(ORVI_BIN_DIR) + "/spotter";
        s.cameras = cameras;
        s.framesPerBlock = 16;
        s.archiveFlag = 1;
        s.detectionProcesses = 2;
        s.duration = 3.0 / 3600.0;  // three seconds
        s.threadStartPauseMs = 50.0;
        s.wrapUpPauseMs = 50.0;
        s.waitForSunPauseMs = 200.0;
        s.frameTimeoutMs = 2000.0;
        s.keyDescriptor = -1;
        return s;
    }
};

// Frames of the simulated sky, one channel after another for each frame time, paced by the
// clock. A channel may be without signal; the device may stop delivering after some frames.
class SkyDevice : public capture::FrameDevice {
public:
    SkyDevice(const std::vector<int>& cameras, const std::string& truthLog, int rows = 48, int cols = 64)
        : rows_(rows), cols_(cols), signal_(cameras.size(), true) {
        config_.rows = rows;
        config_.cols = cols;
        config_.frameRate = 30.0;
        config_.cameras = cameras;
        config_.meteorIntervalSeconds = 0.25;
        config_.firstMeteorSeconds = 0.1;
        config_.truthLogPath = truthLog;
        frame_.resize(static_cast<size_t>(rows * cols));
    }
    void SetNoSignal(int channel) { signal_[static_cast<size_t>(channel)] = false; }
    // After n frame times no frame comes any more.
    void StopAfterFrames(int64_t n) { stopAfter_ = n; }
    int64_t FramesDelivered() const { return delivered_; }

    int Channels() const override { return config_.Channels(); }
    capture::ChannelFormat Format(int c) const override {
        return {rows_, cols_, static_cast<bool>(signal_[static_cast<size_t>(c)])};
    }
    void Start() override { sky_ = std::make_unique<grabbers::sky::SkySource>(config_); }
    void WhileWaiting() override { ++waitingCalls; }
    int WaitFrame(double timeoutMs) override {
        if (channel_ >= Channels()) {
            channel_ = 0;
            // A consumer that fell behind gets the newest frame, as from a real camera.
            frameNumber_ = std::max(frameNumber_ + 1, sky_->DueFrame());
        }
        if (channel_ == 0) {
            if (stopAfter_ >= 0 && frameTimes_ >= stopAfter_) {
                os::SleepMs(timeoutMs);
                return -1;
            }
            ++frameTimes_;
            sky_->WaitForFrame(frameNumber_);
        }
        return channel_++;
    }
    const uint8_t* ReadyFrame(int c) override {
        if (!signal_[static_cast<size_t>(c)]) return frame_.data();
        sky_->RenderFrame(c, frameNumber_, frame_.data());
        ++delivered_;
        return frame_.data();
    }
    void GiveBack(int) override {}
    void OnFrameTimeout() override { ++timeouts; }
    void Stop() override {}

    std::atomic<int> waitingCalls{0};  // read by the test's own threads
    int timeouts = 0;

private:
    grabbers::sky::SkyConfig config_;
    int rows_, cols_;
    std::vector<char> signal_;
    std::unique_ptr<grabbers::sky::SkySource> sky_;
    std::vector<uint8_t> frame_;
    int64_t frameNumber_ = 0;
    int channel_ = 0;
    int64_t stopAfter_ = -1;
    int64_t frameTimes_ = 0;
    int64_t delivered_ = 0;
};

}  // namespace capture_test
