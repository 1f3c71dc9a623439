/*
 * Lays out and draws the calibration program's three windows, two image windows side by side above
 * a help window with the console beside it, and registers their closing as the program's exit
 * closer. The drawing helpers paint a splash and the key help of the two interactive modes, and
 * build 8-bit planes. DisplayPlane shrinks the display image, while DrawCatalogMarkers and
 * DrawCursor mark a separate plane. ShowRedOnCyan then combines the sky plane with that marker
 * plane into one colour image.
 */
#include "lib/calibration/cal_windows.h"

#include <cstdio>

#include "lib/calibration/cal_exit.h"
#include "platform/kit/input.h"
#include "base/console.h"
#include "common/text/format.h"

namespace calibration {

void CalWindows::Setup() {
    kit::Size desk = kit::DesktopSize();
    // The warning only advises; the windows are created at their fixed positions whatever the
    // desktop size.
    if (desk.height < 623 || desk.width <= 1040) {
        os::ConsoleWrite(" ====> You might wish to increse your monitor screen size \n");
        os::ConsoleWrite(common::text::Format("    Horizontal must be at least %4i pixels\n", 1041));
        os::ConsoleWrite(common::text::Format("    Verticle   must be at least %4i pixels\n", 623));
    }
    kit::SetConsoleTitle("Platefit Console Window");
    w1 = std::make_unique<kit::Window>(kWindowWidth, kWindowHeight, 0, 0);
    w1->ChangeTitle("Platefit Window 1");
    w2 = std::make_unique<kit::Window>(kWindowWidth, kWindowHeight, 802, 0);
    w2->ChangeTitle("Platefit Window 2");
    w3 = std::make_unique<kit::Window>(kHelpWidth, kHelpHeight, 0, 625);
    w3->ChangeTitle("Platefit Window 3");
    for (kit::Window* w : {w1.get(), w2.get(), w3.get()}) {
        w->BringToFront();
        w->SetBrush({0, 0, 0});
        w->DrawRectangle(0, 0, w->Width(), w->Height());
    }
    kit::MoveConsole(304, 625, 550, 310);
    kit::BringConsoleToFront();
    // The closer refers to this object, so it must stay alive until the program ends or another
    // closer is set.
    SetWindowCloser([this] { Close(); });
}

void CalWindows::Close() {
    w3.reset();
    w2.reset();
    w1.reset();
}

kit::Window& CalWindows::Window(int number) {
    // Numbers other than 1, 2 and 3, or a window that Setup has not created yet, end the program.
    kit::Window* w = number == 1 ? w1.get() : number == 2 ? w2.get() : number == 3 ? w3.get() : nullptr;
    if (w == nullptr) CalibrationExit(" =====> window number not implemented Display_Image\n", 1, 0.0);
    return *w;
}

void DrawSplash(kit::Window& window) {
    window.SetBrush({0, 0, 0});
    window.DrawRectangle(0, 0, window.Width(), window.Height());
    const int cx = window.Width() / 2, cy = window.Height() / 2;
    // Five rings with radii from 40 to 200; at 200 the pen is (240, 140, 255).
    for (int r = 40; r <= 200; r += 40) {
        window.SetPen({static_cast<uint8_t>(40 + r), static_cast<uint8_t>(40 + r / 2), 255}, 1);
        window.DrawCircle(cx, cy, r, kit::DrawStyle::Frame);
    }
    window.SetPen({255, 255, 0}, 1);
    window.SetFont(24, "ARIAL");
    window.DrawString(cx - 80, cy - 12, "P L A T E F I T");
}

void ShowNudgeHelp(kit::Window& window) {
    window.SetBrush({0, 0, 0});
    window.DrawRectangle(0, 0, window.Width(), window.Height());
    window.SetFont(10, "LUCIDA CONSOLE");
    window.SetPen({255, 255, 0}, 1);
    window.DrawString(20, 25, "Press  CTRL-P  if aligned");
    window.SetPen({0, 255, 255}, 1);
    window.DrawString(20, 50, "     Z  = Increase center RA");
    window.DrawString(20, 70, "CTRL-Z  = Decrease center RA");
    window.DrawString(20, 95, "     D  = Increase center DEC");
    window.DrawString(20, 115, "CTRL-D  = Decrease center DEC");
    window.DrawString(20, 140, "     R  = Rotate clockwise");
    window.DrawString(20, 160, "CTRL-R  = Rotate counter-clockwise");
}

void ShowPlatefitHelp(kit::Window& window) {
    window.SetBrush({0, 0, 0});
    window.DrawRectangle(0, 0, window.Width(), window.Height());
    window.SetFont(10, "LUCIDA CONSOLE");
    window.SetPen({255, 255, 0}, 1);
    window.DrawString(10, 10, "Press  CTRL-P  if done or quit");
    window.SetPen({0, 255, 255}, 1);
    window.DrawString(10, 30, "RETURN     = Use indicated star pair for cal");
    window.DrawString(10, 45, "C          = Calibrate (10 or more pairs)");
    window.DrawString(10, 60, "R, CTRL-R  = Rotate catalog view CW/CCW");
    window.DrawString(10, 75, "G, CTRL-G  = Incr/Decr display mag limit");
    window.DrawString(10, 90, "L, CTRL-L  = Incr/Decr brightness");
    window.DrawString(10, 105, "N, CTRL-N  = Incr/Decr noise floor");
    window.DrawString(10, 120, "F, B       = Step forward/back 1 catalog star");
    window.DrawString(10, 135, "T          = Go to brightest catalog star");
    window.DrawString(10, 155, "ESC or |   = Restart calibration");
    window.SetPen({0, 255, 0}, 1);
    window.DrawString(20, 180, "  Use the MOUSE to Select Stars");
}

// Brighter stars (smaller m) relative to the limit L get larger and brighter marks. Each step
// overwrites pixels of the one before, so values only grow. With L = 10 and m = 6.5 the centre
// goes 64, 128, 255, and its four neighbours get 150, since 6.5 is below 7 but not below 6.
void DrawCatalogMarker(Plane& plane, int x, int y, double m, double L) {
    plane.Set(x, y, 64);
    if (m < L - 1) plane.Set(x, y, 128);
    if (m < L - 2) plane.Set(x, y, 255);
    auto four = [&](int d, uint8_t v) {
        plane.Set(x + d, y, v), plane.Set(x - d, y, v), plane.Set(x, y + d, v), plane.Set(x, y - d, v);
    };
    auto diagonals = [&](uint8_t v) {
        plane.Set(x + 1, y + 1, v), plane.Set(x - 1, y + 1, v), plane.Set(x + 1, y - 1, v), plane.Set(x - 1, y - 1, v);
    };
    if (m < L - 3) four(1, 150);
    if (m < L - 4) four(1, 255);
    if (m < L - 5) diagonals(150);
    if (m < L - 6) diagonals(255);
    if (m < L - 7) four(2, 255);
    // Only for stars more than eight magnitudes above the limit: the eight pixels at (±1, ±2) and
    // (±2, ±1) from the centre.
    if (m < L - 8) {
        for (int a : {-1, 1})
            for (int b : {-2, 2}) {
                plane.Set(x + a, y + b, 255);
                plane.Set(x + b, y + a, 255);
            }
    }
}

void DrawCatalogMarkers(const CalContext& ctx, Plane& plane, int reduce) {
    for (int i = 0; i < ctx.catalogCount; ++i) {
        const CatalogStar& c = ctx.catalog[static_cast<size_t>(i)];
        if (c.flag != 1) continue;
        // Columns map to x and rows to y, both cut to the reduced plane by integer division.
        DrawCatalogMarker(plane, c.icol / reduce, c.irow / reduce, c.passbandMag, ctx.magnitudeLimit);
    }
}

void DrawCursor(Plane& plane, int x, int y, bool upright) {
    // The arms start 11 pixels out, leaving the star under the cursor uncovered.
    for (int d = 11; d <= 20; ++d) {
        if (upright) {
            plane.Set(x + d, y, 255), plane.Set(x - d, y, 255), plane.Set(x, y + d, 255), plane.Set(x, y - d, 255);
        } else {
            plane.Set(x + d, y + d, 255), plane.Set(x - d, y + d, 255), plane.Set(x + d, y - d, 255),
                plane.Set(x - d, y - d, 255);
        }
    }
}

Plane DisplayPlane(const CalContext& ctx, int reduce, const int* table) {
    Plane plane(ctx.cols / reduce, ctx.rows / reduce);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            // Every reduce-th pixel is taken without averaging, and only its low byte is kept;
            // with 1216 x 1936 and reduce 2 the plane is 968 wide and 608 high.
            int v = ctx.display[CalContext::At(y * reduce, x * reduce)] & 0xFF;
            // When table is given, it maps each of the 256 possible byte values.
            plane.pixels[static_cast<size_t>(y) * plane.width + x] = static_cast<uint8_t>(table ? table[v] : v);
        }
    return plane;
}

void ShowGrey(kit::Window& window, const Plane& plane) {
    window.DrawImage(kit::Image::FromGrey(plane.pixels.data(), plane.width, plane.height), 0, 0);
}

void ShowRedOnCyan(kit::Window& window, const Plane& sky, const Plane& markers) {
    kit::Image image(sky.width, sky.height);
    for (int y = 0; y < sky.height; ++y)
        for (int x = 0; x < sky.width; ++x) {
            // The marker plane is read over the sky plane's size; a zero marker leaves the pixel
            // cyan-grey (0, g, g), and a marker puts its value in red.
            uint8_t g = sky.At(x, y);
            image.SetPixel(x, y, {markers.At(x, y), g, g});
        }
    window.DrawImage(image, 0, 0);
}

}  // namespace calibration
