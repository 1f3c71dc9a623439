#pragma once
// What grabusb shows while it captures: the selected device's view (the maxpixel plane of its last
// finished block, with its camera and the UT), the mosaic of all device lines, and the selection
// keys (a digit moves the selection on by one; 1..9 stop the automatic scan, 0 starts it).
#include <memory>
#include <string>
#include <vector>

#include "lib/capture/channel_pictures.h"
#include "lib/capture_display/capture_windows.h"
#include "lib/capture_display/mosaic_tiles.h"
#include "capture/grabusb/dongle_frames.h"

namespace grabusb {

class GrabusbDisplay {
public:
    // The windows for the program's frame size; count = the device lines in use (devices, at most 8).
    GrabusbDisplay(const DongleFrames& frames, int count);

    // Start-up: "CAPTURE PENDING" over the reference device's frame buffer, and the mosaic.
    void Pending(const uint8_t* referenceBuffer);
    // "CAPTURE STARTED" in the selected view.
    void Started();
    void AttachPictures(const capture::ChannelPictures* pictures) { pictures_ = pictures; }
    // A key typed (every key passes here before the session reads it).
    void OnKey(int key);
    // After each frame of a channel: its mosaic tile every 150 frames, the view every 4.9 s or
    // after a digit.
    void OnFrame(int channel);
    // "Capture Completed", "FINISHING PROCESSING".
    void Finish();
    void Close();

    int Selection() const { return selection_; }
    bool AutoScan() const { return autoScan_; }

private:
    int ChannelOfLine(int line) const;
    void UpdateView();

    const DongleFrames& frames_;
    int count_;
    int rows_, cols_;
    capture::MosaicLayout layout_;
    std::vector<uint8_t> mosaic_, zero_, plane_;
    std::unique_ptr<capture::CaptureWindows> windows_;
    const capture::ChannelPictures* pictures_ = nullptr;
    int selection_ = 0;
    bool autoScan_ = true;
    bool digit_ = false;
    double lastView_ = 0.0;
};

}  // namespace grabusb
