/*
 * Drives the channels of a 2255 through the kit interface. Open2255Device gets a handle, and
 * videoChannelSetup2255 fills a channel record with its mode, frame size, four buffers cut from
 * one block and a signal check. The start, check, give-back and stop routines then work on that
 * record. Its currentBuffer advances only when a buffer is given back. The kit numbers channels
 * 1..4, so every call passes the record's 0..3 index plus one. Failures go to the message sink and
 * come back as small step numbers.
 */
#include "platform/grabbers/s2255/device_2255.h"

#include <cstdio>
#include <new>

using common::station::CaptureSettings;

namespace grabbers::s2255 {
namespace {

// Formats into a 256-byte stack buffer; snprintf cuts longer messages short instead of writing
// past it.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

int32_t Open2255Device(S2255Sdk& sdk, S2255Handle& handle) {
    int32_t count = 0;
    int32_t devices[24] = {};
    // A failed enumeration is no device found.
    if (sdk.S2255_Enumerate(count, devices) < 0) return 0;
    if (count == 0) return 0;
    if (count < 0) return count;  // the kit's error, never a device count
    // 999 sets a found but unopenable device apart from device counts and the kit's negative
    // errors.
    if (sdk.S2255_DeviceOpen(0, handle) < 0) return 999;
    return count;
}

int32_t videoChannelSetup2255(S2255Sdk& sdk, int32_t channelIndex, const CaptureSettings& settings,
                              S2255Handle handle, Channel2255& record, const Messages2255& say) {
    if (channelIndex < 0 || channelIndex > 3) {
        say(Format(" ===> ERROR: Channel number minus one %d must be 0,1,2,3\n", channelIndex));
        return 1;
    }
    record.handle = handle;
    record.channel = channelIndex;
    record.numBuffers = 4;
    // Example: framesPerFF 0 or -5 gives 256, and 100 stays 100.
    record.framesPerFF = settings.framesPerFF > 0 ? settings.framesPerFF : 256;
    record.flag7 = settings.swapRedBlue;
    record.flag8 = settings.flipVertical;

    int32_t format = 0;
    if (settings.videoFormat == 0) format = kModeNtsc;
    else if (settings.videoFormat == 1 || settings.videoFormat == 3) format = kModePal;
    else {
        say(Format(" ===> ERROR: videoFormat %d not implemented in videoChannelSetup2255\n", settings.videoFormat));
        return 2;
    }
    S2255Mode mode = MakeCaptureMode(format);
    // From here on the kit's 1-based channel number is used, for the calls and the messages alike.
    const int32_t channel = channelIndex + 1;
    if (sdk.S2255_SetMode(handle, channel, mode) < 0) {
        say(Format(" ===> ERROR: Could not SetMode for channel %d in videoChannelSetup2255\n", channel));
        return 3;
    }

    int32_t size = sdk.S2255_GetImageSize(mode);
    // A size below the format's frame bytes, including a negative one for an unknown mode, falls
    // to error 4 before anything is allocated.
    if (format == kModeNtsc && size >= kNtscFrameBytes) {
        record.rows = 480, record.cols = 640, record.frameRate = 30;
    } else if (format == kModePal && size >= kPalFrameBytes) {
        record.rows = 576, record.cols = 704, record.frameRate = 25;
    } else {
        say(Format(" ===> ERROR: image size %li does not match video format %d size for Sensoray 2255\n",
                   static_cast<long>(size), settings.videoFormat));
        return 4;
    }
    record.frameSize = size;

    try {
        // All four frames go in one zeroed block; at the PAL size of 405504 bytes that is 1622016
        // bytes. The buffer pointers are worked out only after this, because assign may move the
        // block.
        record.bufferMemory.assign(static_cast<size_t>(4) * static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        say(Format(" ===> ERROR: Memory not allocated for circular image buffer for channel %d in videoChannelSetup2255\n",
                   channel));
        return 5;
    }
    record.bufferList = S2255BufferList{};
    record.bufferList.count = record.numBuffers;
    for (int i = 0; i < 4; ++i) {
        // Buffer i starts i frames into the block, and the same addresses go into the list the
        // device is given.
        record.buffers[i] = record.bufferMemory.data() + static_cast<size_t>(i) * static_cast<size_t>(size);
        record.bufferList.buffers[i] = record.buffers[i];
    }
    if (sdk.S2255_RegBuffer(handle, channel, record.bufferList, size) < 0) {
        say(Format(" ===> ERROR: Could not Register Buffers for channel %d in videoChannelSetup2255\n", channel));
        return 6;
    }

    int32_t status = 0;
    if (sdk.S2255_GetVidStatus(handle, channel, status) < 0) {
        say(Format(" ===> ERROR: Could not do a video status for channel %d in videoChannelSetup2255\n\n", channel));
        return 7;
    }
    // Only bit 0 decides presence. Without it the setup still returns 0, and the negative frame
    // rate is the only sign of the missing signal.
    if ((status & kVideoPresent) == 0) {
        say(Format(" No video signal present for channel %d in videoChannelSetup2255\n\n", channel));
        record.frameRate = -record.frameRate;
        return 0;
    }
    if (status == kStatusNtsc60Hz) say(Format(" 60 Hz NTSC video signal present for channel %d\n", channel));
    if (status == kStatusPal50Hz) say(Format(" 50 Hz PAL video signal present for channel %d\n", channel));
    say(Format(" Video channel %i is size %i x %i and operates at %i fps \n\n", channel, record.cols, record.rows,
               record.frameRate));
    return 0;
}

int32_t videoStartContinuousCapture2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say) {
    if (sdk.S2255_StartAcquire(record.handle, record.channel + 1, record.acquireEvents) < 0) {
        say(Format(" ===> ERROR: Could not start continuous grab for channel %d in videoStartContinuousCapture2255\n",
                   record.channel + 1));
        return 1;
    }
    // Reading starts again at buffer 0 after each start.
    record.currentBuffer = 0;
    return 0;
}

int32_t videoCheckGrab2255(S2255Sdk& sdk, const Channel2255& record, const Messages2255& say) {
    int32_t state = sdk.S2255_QueryBuf(record.handle, record.channel + 1, record.currentBuffer);
    if (state < 0) {
        say(Format(" ===> ERROR: Failure message in QueryBuf for channel %d framerate %d in videoCheckGrab2255\n",
                   record.channel + 1, record.frameRate));
        return 1;
    }
    // Empty (0) and filling (2) both mean no frame yet; any state the kit does not define maps to
    // 999.
    if (state == kBufferEmpty) return 0;
    if (state == kBufferFilling) return 2;
    if (state == kBufferReady) return 3;
    return 999;
}

int32_t DequeueBuffer2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say) {
    int32_t result = sdk.S2255_DqBuf(record.handle, record.channel + 1, record.currentBuffer);
    if (result < 0) {
        say(Format(" ===> ERROR: Failure mesaage in QueryBuf for channel %d in videoCheckGrab2255\n", record.channel + 1));
        return 1;
    }
    // Advanced only after a successful give-back, wrapping from 3 to 0 across the four registered
    // buffers.
    record.currentBuffer = (record.currentBuffer + 1) % 4;
    return result;
}

int32_t StopContinuousCapture2255(S2255Sdk& sdk, Channel2255& record, const Messages2255& say) {
    if (sdk.S2255_StopAcquire(record.handle, record.channel + 1) < 0) {
        say(Format(" ===> ERROR: Could not stop continuous grab for channel %d in videoChannelSetup2255\n",
                   record.channel + 1));
        return 1;
    }
    return 0;
}

void Decimate2x2255(const uint8_t* image, int32_t rows, int32_t cols, uint8_t* out) {
    // Odd sizes round up: a 5 x 5 image gives 3 x 3, and out(2, 2) is in(4, 4).
    const int32_t halfRows = (rows + 1) / 2, halfCols = (cols + 1) / 2;
    for (int32_t r = 0; r < halfRows; ++r)
        for (int32_t c = 0; c < halfCols; ++c)
            out[static_cast<size_t>(r) * halfCols + c] = image[static_cast<size_t>(2 * r) * cols + 2 * c];
}

void PasteDetectionTile(int32_t n, const uint8_t* image, int32_t rows, int32_t cols, uint8_t* mosaic) {
    // Wrapped into 0..7 for negative n too: n = -3 gives tile 5, which is row 1, column 1.
    const int32_t tile = ((n % 8) + 8) % 8;
    const int32_t tileRow = tile / 4, tileCol = tile % 4;
    const int32_t halfRows = rows / 2, halfCols = cols / 2;
    const size_t mosaicCols = static_cast<size_t>(2) * cols;
    for (int32_t r = 0; r < halfRows; ++r) {
        // Example: with cols 640, tile column 1 starts 320 bytes into each 1280-byte mosaic row.
        uint8_t* dst = mosaic + (static_cast<size_t>(tileRow) * halfRows + r) * mosaicCols +
                       static_cast<size_t>(tileCol) * halfCols;
        const uint8_t* src = image + static_cast<size_t>(2 * r) * cols;
        for (int32_t c = 0; c < halfCols; ++c) dst[c] = src[2 * c];
    }
}

}  // namespace grabbers::s2255
