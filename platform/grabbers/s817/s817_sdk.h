#pragma once
// The calls a capture program makes on a Sensoray 817 frame grabber (sixteen video channels), as
// one interface. Only the simulated grabber (s817_sim.h) implements it: no Linux driver for the
// 817 exists, so real grabbers are not driven (s817_choice.h says so to the program).
//
// Every call takes the device number (1) first; channels are 1..16; 0 is success and any other
// result the kit's error code. The program polls: BlockDone names a channel with a buffer ready,
// GetBuffer lends that buffer, ReleaseBuffer gives it back.
#include <cstdint>

namespace grabbers::s817 {

constexpr int kChannels = 16;
constexpr int kRows = 480;
constexpr int kCols = 640;
constexpr int32_t kFrameBytes = kRows * kCols;

// The settings record the programs pass (twelve words, the kit's own meaning).
struct S817Settings {
    int32_t words[12] = {0, 0, 0, 128, 128, 128, 0, 0, 0, 60, 0, 8};
};

// BlockDone flags.
constexpr int32_t kJpegReady = 0x1;
constexpr int32_t kBmpReady = 0x2;
// GetBuffer / ReleaseBuffer kinds.
constexpr int32_t kKindJpeg = 1;
constexpr int32_t kKindBmp = 2;

// What GetBuffer lends: the buffer's handle (for ReleaseBuffer), the image (one byte per pixel,
// row after row for BMP buffers) and how many bytes the buffer holds.
struct S817BufferRecord {
    int32_t handle = 0;
    const uint8_t* image = nullptr;
    int32_t bytes = 0;
};

class S817Sdk {
public:
    virtual ~S817Sdk() = default;
    virtual int32_t S817_OpenChannel(int32_t device, int32_t channel, const int32_t* settings) = 0;
    virtual int32_t S817_SetVideoMode(int32_t device, int32_t channel, const int32_t* settings) = 0;
    // settings points at the record's eighth word.
    virtual int32_t S817_SetCaptureMode(int32_t device, int32_t channel, const int32_t* settings) = 0;
    // Waits at most timeoutMs (clock) for a ready buffer: its channel and flags; non-zero: none.
    virtual int32_t S817_BlockDone(int32_t device, int32_t timeoutMs, int32_t& channel, int32_t& flags) = 0;
    virtual int32_t S817_GetBuffer(int32_t device, int32_t channel, S817BufferRecord& record, int32_t kind) = 0;
    virtual int32_t S817_ReleaseBuffer(int32_t device, int32_t channel, int32_t handle, int32_t kind) = 0;
    virtual int32_t S817_CloseChannel(int32_t device, int32_t channel) = 0;
};

}  // namespace grabbers::s817
