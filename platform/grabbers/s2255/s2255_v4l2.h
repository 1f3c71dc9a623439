#pragma once
// The 2255 on Linux: its driver ("s2255") shows each device as four V4L2 capture nodes, one per
// channel, sharing one USB bus position. The kit's calls map onto V4L2 this way:
//
//   S2255_Enumerate      nodes whose driver is "s2255", grouped by bus position = devices
//   S2255_DeviceOpen     opens the four nodes of the device (in name order = channels 1..4)
//   S2255_SetMode        VIDIOC_S_STD (NTSC-M or PAL) and VIDIOC_S_FMT, 8-bit grey, 640 x 480 or
//                        704 x 576; refused when the driver gives back another format
//   S2255_GetImageSize   bytes of the grey frame of the mode
//   S2255_RegBuffer      VIDIOC_REQBUFS of the four buffers as user pointers
//   S2255_GetVidStatus   VIDIOC_G_INPUT and VIDIOC_ENUMINPUT: no video when the input reports no
//                        signal; 257 for a 50 Hz standard, 1 otherwise
//   S2255_StartAcquire   queues the four buffers, VIDIOC_STREAMON, and a thread per channel that
//                        takes each filled buffer (VIDIOC_DQBUF) and signals the channel's event
//   S2255_QueryBuf       2 when the buffer has been taken filled, else 0
//   S2255_DqBuf          queues a filled buffer again (VIDIOC_QBUF); a buffer that is still
//                        queued is left as it is
//   S2255_StopAcquire    VIDIOC_STREAMOFF (all buffers come back)
//   S2255_DeviceClose    stops every channel and closes the nodes
//
// Every kernel call goes through V4l2Port. Not yet tried on a real 2255.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/grabbers/s2255/s2255_sdk.h"
#include "platform/grabbers/v4l2/v4l2_port.h"

namespace grabbers::s2255 {

class V4l2S2255 : public S2255Sdk {
public:
    explicit V4l2S2255(std::unique_ptr<V4l2Port> port);
    ~V4l2S2255() override;

    int32_t S2255_Enumerate(int32_t& count, int32_t deviceList[24]) override;
    int32_t S2255_DeviceOpen(int32_t index, S2255Handle& handle) override;
    int32_t S2255_SetMode(S2255Handle handle, int32_t channel, const S2255Mode& mode) override;
    int32_t S2255_GetImageSize(const S2255Mode& mode) override;
    int32_t S2255_RegBuffer(S2255Handle handle, int32_t channel, const S2255BufferList& list, int32_t frameSize) override;
    int32_t S2255_GetVidStatus(S2255Handle handle, int32_t channel, int32_t& status) override;
    int32_t S2255_StartAcquire(S2255Handle handle, int32_t channel, AcquireEvents*& events) override;
    int32_t S2255_QueryBuf(S2255Handle handle, int32_t channel, int32_t index) override;
    int32_t S2255_DqBuf(S2255Handle handle, int32_t channel, int32_t index) override;
    int32_t S2255_StopAcquire(S2255Handle handle, int32_t channel) override;
    int32_t S2255_DeviceClose(S2255Handle handle) override;

private:
    struct Channel {
        int fd = -1;
        int32_t format = 0;
        int32_t frameSize = 0;
        int32_t count = 0;
        std::array<uint8_t*, 4> buffers{};
        std::array<bool, 4> filled{};
        std::atomic<bool> streaming{false};
        std::thread taker;
    };
    // The device groups: node paths of each 2255, by bus position.
    std::vector<std::vector<std::string>> FindDevices();
    Channel* Find(S2255Handle handle, int32_t channel);
    int Queue(Channel& c, int index);
    void Take(int channelIndex);
    void Stop(int channelIndex);

    std::unique_ptr<V4l2Port> port_;
    std::mutex lock_;
    S2255Handle open_ = 0;
    std::array<Channel, 4> channels_;
    AcquireEvents events_;
};

}  // namespace grabbers::s2255
