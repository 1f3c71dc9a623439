#pragma once
// One USB dongle as the capture program and the live viewer use it: the device record with its
// ring of two frames, its set-up from the station's settings, and the frame grab.
//
// Every ring slot holds rows x cols 3-byte pixels and 2 spare bytes: with the colour swap the
// kit writes a frame 2 bytes into its slot (the station's settings have always shifted it so),
// and the grey frame is still taken at byte 3p + 1 from the slot's start, so the spare bytes keep
// that frame inside its slot while the grey images stay what they always were.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/station/capture_settings.h"
#include "base/console.h"
#include "platform/grabbers/video/video_kit.h"

namespace grabbers::video {

using DongleMessages = std::function<void(const std::string&)>;


struct DongleDevice {
    int32_t deviceNumber = -1;
    int32_t camera = -1;
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t framesPerFF = 256;
    int32_t swap = 0;
    int32_t flip = 0;
    int32_t frameRate = 0;          // measured at set-up; 0 when the device delivered no frames
    int32_t ringSize = 2;
    int32_t ringIndex = 1;
    std::vector<uint8_t> ring[2];   // rows x cols x 3 + 2 bytes each

    size_t SlotBytes() const { return static_cast<size_t>(rows) * static_cast<size_t>(cols) * 3 + 2; }
    const uint8_t* Slot() const { return ring[ringIndex].data(); }
};

// How long set-up waits for the first frame and for each frame of the warm-up and the rate
// measurement, in clock milliseconds.
constexpr double kDongleFrameWaitMs = 5000.0;

// Sets the device up (the settings' size, connection, rate, video format, the device line's
// camera, brightness and contrast), fills the ring and measures the frame rate. 1 on success, 0
// on failure. A device number that no device line names ends the program (exit 1 after 15 s).
// A device that delivers no frame within the wait is set up with rate 0 (it then shows no
// signal); one that stops during the warm-up or the measurement also gets rate 0.
int videoDeviceSetup(VideoKit& kit, DongleDevice& record, const common::station::CaptureSettings& settings, int deviceNumber,
                     const DongleMessages& say = os::ConsoleWrite, double frameWaitMs = kDongleFrameWaitMs);

// Reads the held frame into the next ring slot (the ring index advances), 2 bytes in with the
// colour swap, with the record's swap and flip switches.
void ReadDongleFrame(VideoKit& kit, DongleDevice& record);

// Up to 1000 new-frame tests 1 ms apart; 1 and the frame read into the next slot, or 0 and
// " ----> No Video Signal Detected for Channel %i\n".
int GrabDongleFrame(VideoKit& kit, DongleDevice& record, const DongleMessages& say = os::ConsoleWrite);

// The grey frame of the current slot: the byte at 3p + 1 from the slot's start for every pixel p
// (rows x cols bytes).
void DongleGreyFrame(const DongleDevice& record, uint8_t* grey);

}  // namespace grabbers::video
