#pragma once
// The windows of the multi-channel capture programs: "Video Camera Selected" (the hi-res view of
// the selected channel), "Video Camera Mosaic" (every channel's tile), "User Commands" (the key
// legend) and the console, titled "Eyepiece Console Window". Each program gives the places and
// sizes and the legend's lines; this class draws them the same way for all.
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
    WindowPlace selected, mosaic, commands, console;
    int commandsFillWidth = 0;  // the legend's filled background (0: the whole window)
    int legendFontSize = 14;
    std::vector<LegendLine> legend;
};

class CaptureWindows {
public:
    explicit CaptureWindows(const CaptureWindowLayout& layout);
    ~CaptureWindows();

    // A grey image (width x height bytes) into the selected view, with text in the given font
    // size at (x, y) when text is not empty.
    void ShowSelected(const uint8_t* pixels, int width, int height);
    void SelectedText(int x, int y, int fontSize, const std::string& text);
    void ShowMosaic(const std::vector<uint8_t>& mosaic, int width, int height);
    void BringConsoleToFront();

private:
    std::unique_ptr<kit::Window> selected_, mosaic_, commands_;
    kit::Image image_;
};

}  // namespace capture
