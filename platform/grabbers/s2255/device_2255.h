#pragma once
// The 2255 device routines of the capture program and the live viewer: open the device, set up
// a channel (mode, buffers, signal), start and stop its acquisition, test and give back its
// current buffer; and the two image helpers of their windows.
//
// They run on whichever kit implementation the program chose (s2255_choice.h). Messages go to
// the given sink (the program's console), word for word as operators know them. Memory and the
// buffer list live in the channel record, so the device's buffers stay valid as long as it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/station/capture_settings.h"
#include "base/console.h"
#include "platform/grabbers/s2255/s2255_sdk.h"

namespace grabbers::s2255 {

using Messages2255 = std::function<void(const std::string&)>;


// One channel, in the record's order. The device fills the record's buffers until its
// acquisition is stopped (or the device is closed): the record must outlive that.
struct Channel2255 {
    S2255Handle handle = 0;
    AcquireEvents* acquireEvents = nullptr;  // set by the start of the acquisition
    int32_t channel = 0;                     // 0..3
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t framesPerFF = 0;
    int32_t flag7 = 0;                       // settings lines 7 and 8, stored, not used
    int32_t flag8 = 0;
    int32_t frameRate = 0;                   // 30 or 25; negative when the channel has no signal
    int32_t numBuffers = 4;
    int32_t currentBuffer = 0;
    int32_t frameSize = 0;
    std::vector<uint8_t> bufferMemory;       // the four buffers in one block
    uint8_t* buffers[4] = {};
    S2255BufferList bufferList;
};

// Enumerates and opens device 0: the device count, 0 when none is found, the kit's negative
// count as it is (an error of the kit, without opening), or 999 when the device is found but
// cannot be opened.
int32_t Open2255Device(S2255Sdk& sdk, S2255Handle& handle);

// Sets channel index 0..3 up with the capture settings (frames per FF file, 0 or less meaning
// 256; video format 0 = NTSC, 1 or 3 = PAL; the flags of lines 7 and 8); 0 = success (also for a
// channel without signal, whose frame rate is then negative), 1..7 = the step that failed.
int32_t videoChannelSetup2255(S2255Sdk& sdk, int32_t channelIndex, const common::station::CaptureSettings& settings,
                              S2255Handle handle, Channel2255& record, const Messages2255& say = os::ConsoleWrite);

// 0 = started (current buffer 0), 1 = failed.
int32_t videoStartContinuousCapture2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say = os::ConsoleWrite);

// 0 or 2 = no frame yet, 3 = the current buffer holds a new frame, 999 = an unknown state,
// 1 = the query failed.
int32_t videoCheckGrab2255(S2255Sdk& sdk, const Channel2255& record, const Messages2255& say = os::ConsoleWrite);

// Gives the current buffer back and moves to the next; 1 when the give-back failed (the index
// stays), else the kit's result.
int32_t DequeueBuffer2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say = os::ConsoleWrite);

// 0 = stopped, 1 = failed.
int32_t StopContinuousCapture2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say = os::ConsoleWrite);

// The current buffer's frame.
inline const uint8_t* CurrentFrame2255(const Channel2255& record) { return record.buffers[record.currentBuffer]; }

// Half-size image: out(r, c) = in(2r, 2c), ceil(rows/2) x ceil(cols/2).
void Decimate2x2255(const uint8_t* image, int32_t rows, int32_t cols, uint8_t* out);

// Writes the half-size image into tile n mod 8 of the latest-detections mosaic (2 x cols wide,
// rows high; four tiles across, two down).
void PasteDetectionTile(int32_t n, const uint8_t* image, int32_t rows, int32_t cols, uint8_t* mosaic);

}  // namespace grabbers::s2255
