#pragma once
// USB video dongles through the kernel's V4L2: the video kit's calls (video_kit.h) on the
// device nodes that can capture video, in name order (/dev/video0 is device 0 when it captures).
//
//   ListDevices         VIDIOC_QUERYCAP on every node; nodes with video capture and streaming
//   DeviceName          the capability's card name
//   SetIdealFrameRate   noted; the set-up asks VIDIOC_S_PARM for it
//   SetupDevice         opens the node, VIDIOC_S_INPUT (the connection), VIDIOC_S_FMT (the size,
//                       YUYV, else 8-bit grey), VIDIOC_S_PARM, VIDIOC_REQBUFS of 4 user-pointer
//                       buffers; streaming starts at the first frame test
//   SetFormat           VIDIOC_S_STD with the standard of the format index (video_formats.h); a
//                       device without standards (ENOTTY, ENODATA) takes every index of the table
//   IsFrameNew          queues the buffers and VIDIOC_STREAMON the first time; then a poll without
//                       wait: a filled buffer is taken (VIDIOC_DQBUF), converted to 3-byte pixels
//                       (video_formats.h) and queued again
//   GetPixels           the converted frame with the swap and flip switches
//   SetVideoSettingPct  VIDIOC_QUERYCTRL and VIDIOC_S_CTRL of V4L2_CID_BRIGHTNESS or _CONTRAST
//   StopDevice          VIDIOC_STREAMOFF, the buffers released, the node closed
//
// Every kernel call goes through the V4L2 port, so a test runs this code against a fake device.
#include <memory>
#include <string>
#include <vector>

#include "platform/grabbers/v4l2/v4l2_port.h"
#include "platform/grabbers/video/video_kit.h"

namespace grabbers::video {

using grabbers::V4l2Port;

class V4l2VideoKit : public VideoKit {
public:
    explicit V4l2VideoKit(std::unique_ptr<V4l2Port> port);
    ~V4l2VideoKit() override;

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

private:
    struct Device {
        std::string path, name;
        int rate = 0;
        int fd = -1;
        int width = 0, height = 0;
        uint32_t pixelFormat = 0;
        uint32_t bytesPerLine = 0;
        uint32_t sizeImage = 0;
        std::vector<std::vector<uint8_t>> buffers;
        bool streaming = false;
        std::vector<uint8_t> frame;  // the held frame, top-down, 3 bytes per pixel
        bool holding = false;
    };
    Device* Find(int device);
    void Report(const char* format, ...) const;
    void Release(Device& d);
    bool StartStreaming(Device& d);
    void Convert(Device& d, const uint8_t* data, size_t bytes);

    std::unique_ptr<V4l2Port> port_;
    bool verbose_ = false;
    bool listed_ = false;
    std::vector<Device> devices_;
};

}  // namespace grabbers::video
