#pragma once
// The windows of the capture programs: "Video Camera Selected" (one camera at full size),
// "Video Camera Mosaic" (the mosaic of mosaic_tiles.h), "User Commands" (the keys legend on a
// filled background) and the console beside them. Each program gives the places, sizes and legend;
// grabusb and the 812 programs share one layout:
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
#include <vector>

#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace capture {

struct WindowPlace {
    int width = 0, height = 0, x = 0, y = 0;
};

struct LegendLine {
    int x = 0, y = 0;
    std::string text;
};

struct CaptureWindowLayout {
    std::string consoleTitle;
    WindowPlace selected, mosaic, commands, console;
    int commandsFillWidth = 0;  // the legend's filled background (0: the whole window)
    int legendFontSize = 14;
    std::vector<LegendLine> legend;
};

// The layout of grabusb and the 812 programs (the table above) with their five legend lines.
CaptureWindowLayout SelectableViewLayout(int rows, int cols, int top, const std::string& consoleTitle);

class CaptureWindows {
public:
    // Retitles the console first, makes each window, finds it by its title and raises it, then
    // moves and raises the console. The two image windows start with 14-point ARIEL.
    explicit CaptureWindows(const CaptureWindowLayout& layout);
    CaptureWindows(int rows, int cols, int top, const std::string& consoleTitle);
    ~CaptureWindows();

    // A frame of the selected view's size, with the caption at (10, 10) when given.
    void ShowSelected(const uint8_t* frame, const std::string& caption = "");
    // Large words (32-point ARIEL) over the selected view at (x, y), then the font back to size.
    void SelectedBanner(int x, int y, const std::string& text, int fontAfter = 16);
    // A mosaic of the mosaic window's size.
    void ShowMosaic(const uint8_t* mosaic);
    // Deletes the windows (each saves its image first when the kit is told to).
    void Close();

    const kit::Window* Selected() const { return selected_.get(); }

private:
    CaptureWindowLayout layout_;
    std::unique_ptr<kit::Window> selected_, mosaic_, commands_;
    kit::Image image_;
};

}  // namespace capture
