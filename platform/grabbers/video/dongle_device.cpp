/*
 * Sets up a USB dongle through a VideoKit, grabs its frames into a two-slot ring, and takes grey
 * images from the current slot. videoDeviceSetup must come first. It fills the record's size,
 * switches and slots, then reads 40 frames to measure the rate. ReadDongleFrame and
 * GrabDongleFrame advance the ring index, and DongleGreyFrame reads the slot that index names.
 */
#include "platform/grabbers/video/dongle_device.h"

#include <cmath>
#include <cstdio>

#include "common/text/text_lines.h"
#include "base/clock.h"
#include "base/fatal.h"

using common::station::CaptureDeviceSlots;
using common::station::CaptureSettings;

namespace grabbers::video {
using common::text::Format;
namespace {

// Polls the new-frame test without pause until it is true or the wait is over.
bool WaitNewFrame(VideoKit& kit, int device, double waitMs) {
    // The deadline is in clock seconds, so a sped-up clock shortens the real wait.
    const double end = os::ClockSeconds() + waitMs / 1000.0;
    for (;;) {
        if (kit.IsFrameNew(device)) return true;
        if (os::ClockSeconds() > end) return false;
        os::SleepMs(0.2);
    }
}

}  // namespace

int videoDeviceSetup(VideoKit& kit, DongleDevice& record, const CaptureSettings& settings, int deviceNumber,
                     const DongleMessages& say, double frameWaitMs) {
    bool ok = true;
    // The default path asks for a set-up with no size or connection. It skips the rate, format and
    // size steps and fixes swap, flip and frames per FF.
    if (settings.defaultFlag != 0) {
        record.swap = 0;
        record.flip = 0;
        record.framesPerFF = 256;
        ok = kit.SetupDevice(deviceNumber, SetupRequest{});
    } else {
        record.swap = settings.swapRedBlue > 0 ? 1 : 0;
        record.flip = settings.flipVertical > 0 ? 1 : 0;
        // Zero or negative frames per FF falls back to 256.
        record.framesPerFF = settings.framesPerFF > 0 ? settings.framesPerFF : 256;
        if (settings.frameRate > 0) kit.SetIdealFrameRate(deviceNumber, settings.frameRate);
        SetupRequest request;
        // A size is requested only when both rows and cols are 0 or more, so -1 keeps the device's
        // own size. Zero is requested but not checked below.
        const bool sized = settings.rows >= 0 && settings.cols >= 0;
        if (sized) {
            request.width = settings.cols;
            request.height = settings.rows;
        }
        if (settings.connectionType >= 0) request.connection = settings.connectionType;
        ok = kit.SetupDevice(deviceNumber, request);
        os::SleepMs(500.0);
        if (!kit.SetFormat(deviceNumber, settings.videoFormat)) {
            say(Format(" ===> ERROR: Did not setup up device %i to video format %i in videoDeviceSetup\n", deviceNumber,
                       settings.videoFormat));
            ok = false;
        }
        // Only the sizes the settings give are checked: a plain set-up keeps the device's own.
        if (sized && settings.cols > 0 && kit.Width(deviceNumber) != settings.cols) {
            say(Format(" ===> ERROR: Did not setup up device %i to desired cols = %i  Actual cols = %i\n", deviceNumber,
                       settings.cols, kit.Width(deviceNumber)));
            ok = false;
        }
        if (sized && settings.rows > 0 && kit.Height(deviceNumber) != settings.rows) {
            say(Format(" ===> ERROR: Did not setup up device %i to desired rows = %i  Actual rows = %i\n", deviceNumber,
                       settings.rows, kit.Height(deviceNumber)));
            ok = false;
        }
    }

    // The first device line whose index equals the device number gives the camera, brightness and
    // contrast. This runs even when the set-up has already failed.
    if (deviceNumber >= 0) {
        int line = -1;
        for (int k = 0; k < CaptureDeviceSlots && line < 0; ++k)
            if (settings.deviceIndex[static_cast<size_t>(k)] == deviceNumber) line = k;
        if (line < 0) {
            say(Format("ERROR===> Device number %d not found in DonglesConfig.txt list of devices\n", deviceNumber));
            os::FatalExit("          Cannot set camera number and potentially brightness and contrast\n", 1, 15.0);
        }
        const size_t k = static_cast<size_t>(line);
        record.camera = settings.camera[k];
        // Percentages 0 to 100 become 0.0 to 1.0, so 25 becomes 0.25. Values such as 101 or -1
        // leave the setting untouched.
        if (settings.brightness[k] >= 0 && settings.brightness[k] <= 100)
            kit.SetVideoSettingPct(deviceNumber, VideoProperty::Brightness, static_cast<float>(settings.brightness[k]) / 100.0f);
        if (settings.contrast[k] >= 0 && settings.contrast[k] <= 100)
            kit.SetVideoSettingPct(deviceNumber, VideoProperty::Contrast, static_cast<float>(settings.contrast[k]) / 100.0f);
        say(Format("Device number %d found in DonglesConfig.txt list of devices\n", deviceNumber));
    }

    if (!ok) {
        say(Format(" ===> ERROR: Did not setup up device %i properly in videoDeviceSetup\n", deviceNumber));
        return 0;
    }
    say(Format(" Device %i set up properly in videoDeviceSetup\n", deviceNumber));
    record.deviceNumber = deviceNumber;
    // The size is taken from the kit, not from the settings, so a plain set-up records what the
    // device gives.
    record.rows = kit.Height(deviceNumber);
    record.cols = kit.Width(deviceNumber);
    record.ringSize = 2;
    // Index 1 makes the first ReadDongleFrame write into slot 0.
    record.ringIndex = 1;
    if (record.rows <= 0 || record.cols <= 0) {
        say(Format(" ===> ERROR: Memory not allocated for circular image buffer for device %i in videoDeviceSetup\n",
                   deviceNumber));
        return 0;
    }
    // For example, a 64 x 48 frame needs 64 × 48 × 3 + 2 = 9218 bytes per slot.
    for (auto& slot : record.ring) slot.assign(record.SlotBytes(), 0);
    say(Format(" Memory allocated for circular image buffer for device %i in videoDeviceSetup\n", deviceNumber));

    say("Waiting for new frame\n");
    record.frameRate = 0;
    // A device with no first frame still returns 1. Its size and ring are already set, and its
    // rate stays 0.
    if (!WaitNewFrame(kit, deviceNumber, frameWaitMs)) {
        say(Format(" ===> No frame from video device %i within %.0f seconds: frame rate 0\n", deviceNumber,
                   frameWaitMs / 1000.0));
        say(Format(" Video device %i is size %i x %i and operates at %i fps \n\n", deviceNumber, record.cols,
                   record.rows, 0));
        return 1;
    }
    say("New frame received\n");
    bool delivering = true;
    // Ten warm-up reads alternate between the two slots before the timing starts.
    for (int i = 1; i <= 10 && delivering; ++i) {
        kit.GetPixels(deviceNumber, record.ring[i % 2].data(), true, true);
        delivering = WaitNewFrame(kit, deviceNumber, frameWaitMs);
    }
    if (delivering) {
        const double start = os::ClockSeconds();
        say("Start of frame rate estimation loop\n");
        for (int i = 1; i <= 30 && delivering; ++i) {
            kit.GetPixels(deviceNumber, record.ring[i % 2].data(), true, true);
            delivering = WaitNewFrame(kit, deviceNumber, frameWaitMs);
        }
        say("End of frame rate estimation loop\n");
        const double elapsedMs = (os::ClockSeconds() - start) * 1000.0;
        // Thirty frames take elapsedMs, so the rate is 30000 / elapsedMs, rounded. For example,
        // 1000 ms gives 30 and 1200 ms gives 25.
        if (delivering && elapsedMs > 0.0) record.frameRate = static_cast<int32_t>(30000.0 / elapsedMs + 0.499999f);
    }
    if (!delivering)
        say(Format(" ===> Video device %i stopped delivering frames during set-up: frame rate 0\n", deviceNumber));
    say(Format(" Video device %i is size %i x %i and operates at %i fps \n\n", deviceNumber, record.cols, record.rows,
               record.frameRate));
    return 1;
}

void ReadDongleFrame(VideoKit& kit, DongleDevice& record) {
    // With ringSize 2 the index goes 1, 0, 1 and so on.
    record.ringIndex = (record.ringIndex + 1) % record.ringSize;
    uint8_t* slot = record.ring[record.ringIndex].data();
    // The 2 spare bytes at the end of each slot hold the shifted frame.
    if (record.swap) slot += 2;
    kit.GetPixels(record.deviceNumber, slot, record.swap != 0, record.flip != 0);
}

int GrabDongleFrame(VideoKit& kit, DongleDevice& record, const DongleMessages& say) {
    bool fresh = false;
    // The loop waits about one clock second in all: up to 1000 tests with a 1 ms sleep after each
    // miss.
    for (int i = 0; i < 1000 && !fresh; ++i) {
        fresh = kit.IsFrameNew(record.deviceNumber);
        if (!fresh) os::SleepMs(1.0);
    }
    if (!fresh) {
        say(Format(" ----> No Video Signal Detected for Channel %i\n", record.deviceNumber));
        return 0;
    }
    ReadDongleFrame(kit, record);
    return 1;
}

void DongleGreyFrame(const DongleDevice& record, uint8_t* grey) {
    const uint8_t* slot = record.Slot();
    const size_t pixels = static_cast<size_t>(record.rows) * static_cast<size_t>(record.cols);
    // Byte 3p + 1 is counted from the slot's start whatever the swap, so with the swap it is byte
    // 3p - 1 of the frame.
    for (size_t p = 0; p < pixels; ++p) grey[p] = slot[3 * p + 1];
}

}  // namespace grabbers::video
