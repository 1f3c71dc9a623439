/*
 * Makes the capture program's three windows and places the console from a layout the caller
 * supplies, then draws grey images into the selected and mosaic views. The constructor first
 * retitles the console. It then creates each window filled black and raised, and paints the
 * commands window's background and legend. Last, it moves and raises the console so that it ends
 * up in front. ShowSelected and ShowMosaic share one image member, which is refilled on each call
 * before it is drawn.
 */
#include "capture/capture_windows/capture_windows.h"

#include <algorithm>

#include "platform/kit/input.h"
#include "platform/os/clock.h"

namespace capture {
namespace {

const char* const kConsoleTitle = "Eyepiece Console Window";

std::unique_ptr<kit::Window> MakeWindow(const WindowPlace& p, const std::string& title) {
    // std::max(1, ...) keeps a zero or negative layout size from reaching the window; a default
    // WindowPlace (0 x 0 at 0, 0) gives a 1 x 1 window at the origin.
    auto window = std::make_unique<kit::Window>(std::max(1, p.width), std::max(1, p.height), p.x, p.y);
    window->SetBrush(kit::Colour{0, 0, 0});
    window->DrawRectangle(0, 0, window->Width(), window->Height());
    window->ChangeTitle(title);
    // Found again by its title, as the desktop would, and raised.
    if (kit::Window* found = kit::FindWindow(title)) found->BringToFront();
    return window;
}

}  // namespace

CaptureWindows::CaptureWindows(const CaptureWindowLayout& layout) {
    kit::SetConsoleTitle(kConsoleTitle);
    selected_ = MakeWindow(layout.selected, "Video Camera Selected");
    mosaic_ = MakeWindow(layout.mosaic, "Video Camera Mosaic");
    commands_ = MakeWindow(layout.commands, "User Commands");
    commands_->SetBrush(kit::Colour{0, 0, 128});
    // A fill width of zero or less paints the whole window; with 300 in a 500-wide window, the 200
    // pixels on the right keep MakeWindow's black fill.
    int fill = layout.commandsFillWidth > 0 ? layout.commandsFillWidth : commands_->Width();
    commands_->DrawRectangle(0, 0, fill, commands_->Height());
    commands_->SetPen(kit::Colour{255, 255, 255});
    commands_->SetFont(layout.legendFontSize, "ARIEL");
    // Legend lines are drawn in their given order at their own positions, with the white pen and
    // the legend font set just above.
    for (const LegendLine& line : layout.legend) commands_->DrawString(line.x, line.y, line.text);
    // The console is moved and raised after the three windows, so it sits above the windows that
    // were just raised.
    kit::MoveConsole(layout.console.x, layout.console.y, std::max(1, layout.console.width),
                     std::max(1, layout.console.height));
    kit::BringConsoleToFront();
}

CaptureWindows::~CaptureWindows() {
    commands_.reset();
    mosaic_.reset();
    selected_.reset();
}

void CaptureWindows::ShowSelected(const uint8_t* pixels, int width, int height) {
    // A null buffer or a non-positive size draws nothing, so the view keeps its previous picture.
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    image_.FillFromGrey(pixels, width, height);
    selected_->DrawImage(image_, 0, 0);
}

// Pen and font are set on every call because they stay on the window, so earlier drawing could
// otherwise change the colour or size of this text.
void CaptureWindows::SelectedText(int x, int y, int fontSize, const std::string& text) {
    selected_->SetPen(kit::Colour{255, 255, 255});
    selected_->SetFont(fontSize, "ARIEL");
    selected_->DrawString(x, y, text);
}

void CaptureWindows::ShowMosaic(const std::vector<uint8_t>& mosaic, int width, int height) {
    // The buffer must hold at least width x height bytes, with the product taken in size_t; a 320
    // x 240 mosaic needs 76800 bytes.
    if (mosaic.size() < static_cast<size_t>(width) * static_cast<size_t>(height) || width <= 0) return;
    image_.FillFromGrey(mosaic.data(), width, height);
    mosaic_->DrawImage(image_, 0, 0);
}

void CaptureWindows::BringConsoleToFront() { kit::BringConsoleToFront(); }

}  // namespace capture
