#pragma once
// The windows of the capture programs with a selectable hi-res view (grabusb and the 812
// programs): "Video Camera Selected" (one camera at full size), "Video Camera Mosaic" (the
// mosaic of mosaic_tiles.h, cols/2 x rows), "User Commands" (the keys legend) and the console
// beside them.
//
//   window                   size                          place
//   Video Camera Selected    cols x rows                   (0, top)
//   Video Camera Mosaic      cols/2 x rows                 (cols + 3, top)
//   User Commands            (D - 3 cols/2 - 10) x 140     (3 cols/2 + 10, top + rows - 140)
//   console                  (D - 3 cols/2 - 10) x (rows - 140)   (3 cols/2 + 10, top)
// (D the desktop width; top 0, or rows for the second board of a pair of 812 programs).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace capture {

class CaptureWindows {
public:
    // Retitles the console first, makes and raises each window, then moves and raises the console.
    CaptureWindows(int rows, int cols, int top, const std::string& consoleTitle);
    ~CaptureWindows();

    // The frame (rows x cols bytes) in the selected view, with the caption at (10, 10) when given.
    void ShowSelected(const uint8_t* frame, const std::string& caption = "");
    // Large words (32-point ARIEL) over the selected view at (x, y), then the font back to size.
    void SelectedBanner(int x, int y, const std::string& text, int fontAfter = 16);
    // The mosaic (rows x cols/2 bytes).
    void ShowMosaic(const uint8_t* mosaic);
    // Deletes the windows (each saves its image first when the kit is told to).
    void Close();

    const kit::Window* Selected() const { return selected_.get(); }

private:
    int rows_, cols_;
    std::unique_ptr<kit::Window> selected_, mosaic_, commands_;
    kit::Image image_;
};

}  // namespace capture
