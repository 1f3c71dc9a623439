#pragma once
// grab2255's windows: a black background over the desktop, "Single Frame or Average of Video
// Feed" (one channel's picture at half size) and "Latest Detections" (the maxpixel planes of the
// last eight detected FF files, at half size, four across and two down), with the console
// retitled and placed beside them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/capture/channel_pictures.h"
#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace grab2255 {

class Windows2255 {
public:
    // SetupCapture2255Windows for frames of rows x cols, and the display buffers.
    Windows2255(int rows, int cols);
    ~Windows2255();

    // The frame (rows x cols), halved, in the single-frame window; nothing without a frame.
    void ShowSingle(const uint8_t* frame);
    // The single frame in three steps (the capture's schedule): the channel's average plane
    // halved into the single-frame image (false, and the image kept, when the channel has no
    // plane of the program's frame size), the image loaded for drawing, and shown.
    bool HalveSingle(const capture::ChannelPictures& pictures, int channel);
    void LoadSingle();
    void ShowLoadedSingle();
    // Writes a line of text on the single-frame window in the current pen and font.
    void SingleText(int x, int y, const std::string& text);
    // The first display: the frame with "Capture" and "4-Channel 2255", the grey mosaic.
    void FirstDisplay(const uint8_t* frame);
    // The maxpixel plane of a detected FF file into the current tile, and the mosaic shown.
    void PasteDetection(const uint8_t* maxpixel);
    // On to the next tile (after every detection, shown or not).
    void NextTile() { ++tilesDrawn_; }
    // "Capture Completed" and "FINISHING PROCESSING" over the frame.
    void FinalDisplay(const uint8_t* frame);
    // Deletes the three windows (each saves its image first when the kit is told to).
    void Close();

    int TilesDrawn() const { return tilesDrawn_; }
    // The single-frame window, to look at (nullptr once closed).
    const kit::Window* SingleWindow() const { return single_.get(); }

private:
    void ShowMosaic();

    int rows_, cols_;
    std::unique_ptr<kit::Window> background_, single_, mosaic_;
    std::vector<uint8_t> half_;     // the single-frame image
    std::vector<uint8_t> tiles_;    // the latest-detections mosaic, 2 x cols by rows
    std::vector<uint8_t> grey_;     // rows x cols of 32, to clear the mosaic's tiles
    std::vector<uint8_t> plane_;    // a copy of the average plane being halved
    kit::Image singleImage_;        // the single-frame image, loaded
    kit::Image image_;              // the mosaic, loaded
    int tilesDrawn_ = 0;
};

}  // namespace grab2255
