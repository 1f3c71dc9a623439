#pragma once
// The calls a capture program makes on a Sensoray 2255 frame grabber, as one interface with two
// implementations: the simulated sky (s2255_sim.h) and V4L2, the 2255's Linux driver
// (s2255_v4l2.h). s2255_choice.h picks one; nothing above this folder names either.
//
// The calls keep the vendor kit's names, arguments and results, so the device routines above
// them (device_2255.h) read as they always have. Every call returns 0 (or a non-negative value)
// on success and a negative value on failure, except where said.
//
// Channels are numbered 1..4 in the calls, as the kit numbers them.
// Buffers: the program registers four buffers per channel; the device fills them in turn
// (0, 1, 2, 3, 0, ...), each only after the program has given it back, and signals the channel's
// acquisition event after each fill. A frame that finds its next buffer still held by the
// program is dropped by the device.
#include <cstdint>

#include "platform/grabbers/s2255/acquire_events.h"

namespace grabbers::s2255 {

using S2255Handle = int32_t;

// Mode record: nine words; word 0 is the format (1 = NTSC, 2 = PAL), the rest the kit's own.
struct S2255Mode {
    int32_t words[9] = {};
};
constexpr int32_t kModeNtsc = 1;
constexpr int32_t kModePal = 2;
// The mode a capture program asks for: the format, then 1, 4, 1, 0, 92, 128, 0, 0.
S2255Mode MakeCaptureMode(int32_t format);

// Buffer list: a count followed by room for 128 buffer addresses.
struct S2255BufferList {
    int32_t count = 0;
    uint8_t* buffers[128] = {};
};

// Video status bits and values.
constexpr int32_t kVideoPresent = 0x1;
constexpr int32_t kStatusNtsc60Hz = 1;
constexpr int32_t kStatusPal50Hz = 257;

// Frame sizes in bytes: 8-bit grey.
constexpr int32_t kNtscFrameBytes = 640 * 480;
constexpr int32_t kPalFrameBytes = 704 * 576;

// QueryBuf results.
constexpr int32_t kBufferEmpty = 0;
constexpr int32_t kBufferFilling = 1;
constexpr int32_t kBufferReady = 2;

class S2255Sdk {
public:
    virtual ~S2255Sdk() = default;
    // Number of devices in *count (negative: the kit's error) and their list.
    virtual int32_t S2255_Enumerate(int32_t& count, int32_t deviceList[24]) = 0;
    virtual int32_t S2255_DeviceOpen(int32_t index, S2255Handle& handle) = 0;
    virtual int32_t S2255_SetMode(S2255Handle handle, int32_t channel, const S2255Mode& mode) = 0;
    // Bytes per frame of the mode (negative: unknown mode).
    virtual int32_t S2255_GetImageSize(const S2255Mode& mode) = 0;
    virtual int32_t S2255_RegBuffer(S2255Handle handle, int32_t channel, const S2255BufferList& list,
                                    int32_t frameSize) = 0;
    virtual int32_t S2255_GetVidStatus(S2255Handle handle, int32_t channel, int32_t& status) = 0;
    // Starts filling the channel's buffers; *events is where the channel's fills are signalled
    // (one set of events per device, so that a program can wait on all channels at once).
    virtual int32_t S2255_StartAcquire(S2255Handle handle, int32_t channel, AcquireEvents*& events) = 0;
    virtual int32_t S2255_QueryBuf(S2255Handle handle, int32_t channel, int32_t index) = 0;
    // Gives buffer index back to the device.
    virtual int32_t S2255_DqBuf(S2255Handle handle, int32_t channel, int32_t index) = 0;
    virtual int32_t S2255_StopAcquire(S2255Handle handle, int32_t channel) = 0;
    virtual int32_t S2255_DeviceClose(S2255Handle handle) = 0;
};

}  // namespace grabbers::s2255
