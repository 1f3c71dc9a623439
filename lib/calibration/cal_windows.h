#pragma once
// The windows of the calibration programs: the console and three kit windows, "Platefit Window 1"
// and "Platefit Window 2" of 800 x 600 side by side and "Platefit Window 3" of 300 x 273 below,
// the splash, the key help texts, and the drawing of found-star cursors and catalog markers.
//
// Markers and cursors are drawn into 8-bit planes first and clipped to them, so that a star at
// the edge never writes outside the image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/calibration/cal_context.h"
#include "platform/kit/window.h"

namespace calibration {

constexpr int kWindowWidth = 800, kWindowHeight = 600;
constexpr int kHelpWidth = 300, kHelpHeight = 273;

struct CalWindows {
    std::unique_ptr<kit::Window> w1, w2, w3;
    // Makes the console title, the three windows at their places, cleared, and brings the console
    // to the front; prints the advice when the desktop is too small. Registers the closer for
    // the calibration exit.
    void Setup();
    void Close();
    kit::Window& Window(int number);  // 1..3; any other number ends the program
};

// An 8-bit plane of the given size, 0.
struct Plane {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Plane(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    void Set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = v;
    }
    uint8_t At(int x, int y) const {
        return (x >= 0 && y >= 0 && x < width && y < height) ? pixels[static_cast<size_t>(y) * width + x] : 0;
    }
};

// The splash figure of a window.
void DrawSplash(kit::Window& window);
// The key help of platetweak's nudge (window 3) and of platefit (window 3).
void ShowNudgeHelp(kit::Window& window);
void ShowPlatefitHelp(kit::Window& window);

// The marker of a catalog star of passband magnitude m against the display limit L at (x, y).
void DrawCatalogMarker(Plane& plane, int x, int y, double m, double L);
// The markers of every catalog star with flag 1, at its projected position divided by `reduce`.
void DrawCatalogMarkers(const CalContext& ctx, Plane& plane, int reduce);

// A cursor of four arms, covering the pixels 11 to 20 away from (x, y) up, down, left and right
// (upright) or along the diagonals; value 255, clipped.
void DrawCursor(Plane& plane, int x, int y, bool upright);

// The stretched display image as an 8-bit plane (full size, or reduced 2 x 2 by taking the
// top-left pixel of each block), each value through the table when given.
Plane DisplayPlane(const CalContext& ctx, int reduce, const int* table = nullptr);

// Shows a plane grey, or the composite of a grey sky (green and blue) and a red marker plane.
void ShowGrey(kit::Window& window, const Plane& plane);
void ShowRedOnCyan(kit::Window& window, const Plane& sky, const Plane& markers);

}  // namespace calibration
