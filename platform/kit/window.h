#pragma once
// The window kit of the console programs: titled windows at a size and place that the programs
// draw into with a pen, a brush and a font, and whose images they can take back and save.
//
// How it works. Every window owns an in-memory 32-bit image the size of its client area; every
// drawing call paints into that image (with Qt's software painter, aliased, so pixels repeat
// exactly), and nothing else holds the truth. A Qt 6 Widgets window shows the image and feeds
// keys and clicks into the kit's queues (input.h). So the same calls work on a desktop and
// under QT_QPA_PLATFORM=offscreen, and a test can take or save any window's image.
//
// Threads. The console programs are single-threaded where they draw: they call the kit from
// main. The kit therefore runs Qt on the calling thread and pumps Qt's events from its own
// calls (drawing calls at most every 20 ms, every key or click poll, every wait), instead of a
// GUI thread of its own: Qt widgets must live on the thread that made the application object,
// a second thread would need locks around every image, and the program's own pace (a key poll
// per frame, a 40 ms pause per loop) keeps the windows fresh. Between calls a window is not
// repainted, which only shows on a desktop while the program sleeps. The kit must be called
// from one thread only; a call from another thread ends the program with a clear message.
//
// Without QT_QPA_PLATFORM the kit picks Qt's platform itself: the desktop named by DISPLAY or
// WAYLAND_DISPLAY, falling back to the offscreen platform when there is none or it cannot be
// reached, so an unattended station never fails for want of a screen.
//
// ORVI_KIT_SAVE_DIR: when set to a folder, every window saves its image there as a JPEG file
// when it is deleted, named from its title ("Latest Detections" -> "Latest_Detections.jpg";
// an untitled window -> "window_<n>.jpg", n counting windows from 1), so that a test can look
// at the windows of a program it ran as a child process.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/kit/colour.h"
#include "platform/kit/image.h"

namespace kit {

enum class DrawStyle { Filled, Frame };

struct Size {
    int width = 0, height = 0;
};

class Window {
public:
    // A window whose drawing area is width x height pixels, with its top-left corner at (x, y) on
    // the desktop, shown at once. Its image starts white; pen black width 1, brush white, font
    // 12 pixels sans.
    Window(int width, int height, int x, int y);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void ChangeTitle(const std::string& title);
    const std::string& Title() const;
    int Width() const;
    int Height() const;

    // Drawing state. Font names of the original desktop ("ARIEL", "ARIAL", "LUCIDA CONSOLE") map
    // to sans and monospace faces; the size is the character height in pixels.
    void SetPen(Colour colour, int width = 1);
    void SetBrush(Colour colour);
    void SetFont(int size, const std::string& name);

    // A line from (x1, y1) to (x2, y2), both ends included, in the pen's colour and width.
    void DrawLine(int x1, int y1, int x2, int y2);
    // The rectangle with corners (x1, y1) and (x2, y2): Filled covers x1..x2-1 by y1..y2-1 with
    // the brush; Frame draws its border in the pen.
    void DrawRectangle(int x1, int y1, int x2, int y2, DrawStyle style = DrawStyle::Filled);
    // The circle of the given radius around (x, y): Filled with the brush (border in the brush
    // too), or its outline in the pen.
    void DrawCircle(int x, int y, int radius, DrawStyle style = DrawStyle::Filled);
    // Text in the pen's colour and the font, its top-left corner at (x, y); line ends are dropped.
    void DrawString(int x, int y, const std::string& text);
    // One pixel in the pen's colour.
    void DrawPixel(int x, int y);
    // The image with its top-left corner at (x, y), scaled to width x height when they are given
    // (pixels repeated or dropped, never smoothed); an 8-bit image shows as grey.
    void DrawImage(const Image& image, int x, int y, int width = -1, int height = -1);

    // Copies the width x height area at (x, y) of the window into a 32-bit image (what lies
    // outside the window reads as black).
    void StoreImage(Image& image, int x, int y, int width, int height) const;
    // The colour of one window pixel.
    Colour GetColor(int x, int y) const;
    // The whole window as a 32-bit image, and saved as a JPEG file (quality 100).
    Image Snapshot() const;
    void SaveJpeg(const std::filesystem::path& path) const;

    // Brings the window to the front; it then has the keyboard focus.
    void BringToFront();

    // The window's mouse queue: GetMouseClick takes the oldest click (window pixels) and returns
    // true, or returns false at once when none waits; WaitMouseClick waits for one.
    bool GetMouseClick(int& x, int& y);
    void WaitMouseClick(int& x, int& y);
    void FlushMouseQueue();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The window titled exactly so (the most recently made one when several are), or null.
Window* FindWindow(const std::string& title);

// The desktop size: the primary screen's, or 1920 x 1080 under the offscreen platform.
Size DesktopSize();

// Sleeps for the given clock milliseconds (the clock of base/) while the windows stay
// live: they repaint and take keys and clicks meanwhile. For a program's pauses while its
// windows are up; without windows it is os::SleepMs.
void Pause(double clockMilliseconds);

}  // namespace kit
