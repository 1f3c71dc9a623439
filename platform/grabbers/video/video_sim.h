#pragma once
// Simulated USB video devices: frames of the simulated sky behind the video kit's calls, with
// settings for the faults a station meets. A program uses it only when told to (video_choice.h).
//
// Settings (SimVideoSettings; SimVideoSettingsFromEnvironment reads them, and the sky's own
// ORVI_SKY_* settings of sky_config.h):
//   ORVI_VIDEO_SIM_DEVICES=n        devices ListDevices reports (default 1, at most 16)
//   ORVI_VIDEO_SIM_SILENT=0,2       devices (numbers from 0) that never deliver a frame
//   ORVI_VIDEO_SIM_SIZE=1:320x240   devices that deliver their own size whatever is asked
//   ORVI_VIDEO_SIM_STALL_AFTER=n    every device stops delivering after n frames
//   ORVI_VIDEO_SIM_FAIL=Call[:d]    that call (SetupDevice or SetFormat) fails, on every device or
//                                   only on device d
//   ORVI_VIDEO_SIM_LEVEL=v          every frame a uniform grey v (0 black) instead of the sky
//
// Frames: the size the set-up asks for (640 x 480 when it asks none), at the ideal frame rate
// (30 per second when none was set), paced by the suite's clock. Device d draws channel d of
// the sky, named by the camera the program gives it (NameCamera; camera d + 1 otherwise), so the
// station's CAL files of channel d fit it. A frame is grey: its three bytes are equal.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/grabbers/sky/sky_source.h"
#include "platform/grabbers/video/video_kit.h"

namespace grabbers::video {

struct SimVideoSettings {
    int devices = 1;
    std::set<int> silent;
    std::map<int, std::pair<int, int>> fixedSize;  // device -> width, height
    long long stallAfterFrames = -1;
    std::string failCall;
    int failDevice = -1;                           // -1: every device
    int uniformLevel = -1;                         // 0..255: uniform frames
    sky::SkyConfig sky;                            // seed, truth log, meteors; size, rate, cameras set here
};

// The settings of the environment (above); values that cannot be read are named in *problems.
SimVideoSettings SimVideoSettingsFromEnvironment(std::string* problems = nullptr);

class SimVideoKit : public VideoKit {
public:
    explicit SimVideoKit(SimVideoSettings settings);
    ~SimVideoKit() override;

    void SetVerbose(bool on) override { verbose_ = on; }
    int ListDevices() override;
    std::string DeviceName(int device) override;
    void SetIdealFrameRate(int device, int framesPerSecond) override;
    bool SetupDevice(int device, const SetupRequest& request) override;
    bool SetFormat(int device, int formatIndex) override;
    int Width(int device) override;
    int Height(int device) override;
    bool IsFrameNew(int device) override;
    bool GetPixels(int device, uint8_t* dst, bool swapRedBlue, bool flipImage) override;
    bool SetVideoSettingPct(int device, VideoProperty property, float fraction) override;
    void StopDevice(int device) override;
    void NameCamera(int device, int camera) override;

    // The fractions last set (tests): brightness, contrast; -1 when never set.
    float Setting(int device, VideoProperty property) const;

private:
    struct Device {
        int camera = -1;
        int rate = 0;
        int width = 0, height = 0;
        bool open = false;
        long long frames = 0;
        int64_t lastFrame = -1;
        std::vector<uint8_t> grey;     // the held frame
        bool holding = false;
        float setting[2] = {-1.0f, -1.0f};
    };
    Device* Find(int device);
    bool Fails(const char* call, int device) const;
    sky::SkySource& SkyFor(const Device& d);

    SimVideoSettings settings_;
    bool verbose_ = false;
    std::vector<Device> devices_;
    std::map<std::tuple<int, int, int>, std::unique_ptr<sky::SkySource>> skies_;  // by width, height, rate
};

}  // namespace grabbers::video
