#pragma once
// The video-device calls of the USB dongle programs (grabusb, scopeusb): list the video capture
// devices, set one up with a size, a connection and a rate, choose its video format, test for and
// read its newest frame, set its brightness and contrast, and stop it.
//
// Two implementations stand behind it (video_choice.h): the kernel's V4L2 (video_v4l2.h) and the
// simulated sky (video_sim.h). Devices are numbered 0, 1, ... in the order ListDevices reports
// them.
//
// Frames come back as width x height pixels of 3 bytes each, row after row. In the plain order
// the bytes of a pixel are blue, green, red; the swap switch gives red, green, blue. With the flip
// switch on, the first row is the top of the picture (the picture upright); off, the rows come
// bottom row first. The programs take the middle byte of every pixel as the pixel's grey level.
#include <cstdint>
#include <string>

namespace grabbers::video {

// The picture controls the programs set, as fractions 0..1 of the device's range.
enum class VideoProperty { Brightness = 0, Contrast = 1 };

// What a set-up asks for; a negative value is not asked (the device keeps its own).
struct SetupRequest {
    int width = -1;
    int height = -1;
    int connection = -1;
};

class VideoKit {
public:
    virtual ~VideoKit() = default;

    // The kit's own reports on the console (the device list, set-up problems).
    virtual void SetVerbose(bool on) = 0;
    // The number of video capture devices (the list is printed when verbose).
    virtual int ListDevices() = 0;
    // The device's name as the device gives it; empty for a device that does not exist.
    virtual std::string DeviceName(int device) = 0;
    // The frame rate the next set-up of the device asks for.
    virtual void SetIdealFrameRate(int device, int framesPerSecond) = 0;
    // Opens the device and sets its size and connection (input) where asked. True when it can
    // deliver frames; the size it took may differ from the one asked (Width, Height).
    virtual bool SetupDevice(int device, const SetupRequest& request) = 0;
    // The video format (the analogue standard) by the index of the station's settings file
    // (video_formats.h); false when the device refuses it.
    virtual bool SetFormat(int device, int formatIndex) = 0;
    virtual int Width(int device) = 0;
    virtual int Height(int device) = 0;
    // True once for every new frame: the frame is then held for GetPixels.
    virtual bool IsFrameNew(int device) = 0;
    // The held frame into dst (Width x Height x 3 bytes); false when the device holds none.
    virtual bool GetPixels(int device, uint8_t* dst, bool swapRedBlue, bool flipImage) = 0;
    // A picture control as a fraction 0..1 of its range, set by hand (not automatic).
    virtual bool SetVideoSettingPct(int device, VideoProperty property, float fraction) = 0;
    // Stops the device and closes it.
    virtual void StopDevice(int device) = 0;
    // The camera that the station's settings give the device (the simulated sky names its
    // meteors by camera); the real devices do not need it.
    virtual void NameCamera(int /*device*/, int /*camera*/) {}
};

}  // namespace grabbers::video
