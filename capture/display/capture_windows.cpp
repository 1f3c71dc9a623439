/*
 * Builds the hi-res selected view, the half-width mosaic and the key legend window from the frame
 * size and a top offset, and places the console beside them. Each window's size and place follow
 * from rows, cols and the desktop width. ShowSelected and ShowMosaic refill one shared image from
 * rows_ x cols_ or rows_ x cols_/2 bytes. After Close, every drawing call returns at once.
 */
#include "capture/display/capture_windows.h"

#include <algorithm>

#include "platform/kit/input.h"
#include "platform/os/clock.h"

namespace capture {
namespace {

const kit::Colour kBlack{0, 0, 0};
const kit::Colour kWhite{255, 255, 255};

// The window is looked up by its title, as the desktop would find it, and raised.
void TitleAndRaise(kit::Window& window, const std::string& title) {
    window.ChangeTitle(title);
    os::SleepMs(40.0);
    // When no window with the title is found, the window is left where it is and not raised.
    if (kit::Window* found = kit::FindWindow(title)) found->BringToFront();
}

}  // namespace

CaptureWindows::CaptureWindows(int rows, int cols, int top, const std::string& consoleTitle)
    : rows_(rows), cols_(cols) {
    const kit::Size desktop = kit::DesktopSize();
    // With a 1920-wide desktop and cols 640, side is 1920 - 960 - 10 = 950; it is never below 1.
    const int side = std::max(1, desktop.width - 3 * cols / 2 - 10);
    kit::SetConsoleTitle(consoleTitle);
    selected_ = std::make_unique<kit::Window>(std::max(1, cols), std::max(1, rows), 0, top);
    selected_->SetFont(14, "ARIEL");
    TitleAndRaise(*selected_, "Video Camera Selected");
    // The mosaic starts 3 pixels right of the selected view; for cols 640 it is 320 wide at x 643.
    mosaic_ = std::make_unique<kit::Window>(std::max(1, cols / 2), std::max(1, rows), cols + 3, top);
    mosaic_->SetFont(14, "ARIEL");
    TitleAndRaise(*mosaic_, "Video Camera Mosaic");
    // The legend is 140 high and its bottom lines up with the selected view's; the console fills
    // the rows - 140 above it in the same column.
    commands_ = std::make_unique<kit::Window>(side, 140, 3 * cols / 2 + 10, top + rows - 140);
    commands_->SetBrush(kBlack);
    commands_->DrawRectangle(0, 0, side, 140);
    commands_->SetPen(kWhite);
    commands_->SetFont(14, "ARIEL");
    commands_->DrawString(20, 10, "NUM LOCK ON to use # keypad");
    commands_->DrawString(20, 40, "Select hi-res view shown using:");
    commands_->DrawString(20, 60, "    Any # goes to next camera");
    commands_->DrawString(20, 80, "    0 to auto scan every 5 sec");
    commands_->DrawString(20, 110, "CTRL-P twice to stop capture");
    TitleAndRaise(*commands_, "User Commands");
    kit::MoveConsole(3 * cols / 2 + 10, top, side, std::max(1, rows - 140));
    kit::BringConsoleToFront();
}

CaptureWindows::~CaptureWindows() { Close(); }

void CaptureWindows::ShowSelected(const uint8_t* frame, const std::string& caption) {
    // Nothing is drawn after Close or for a null frame.
    if (!selected_ || frame == nullptr) return;
    image_.FillFromGrey(frame, cols_, rows_);
    selected_->DrawImage(image_, 0, 0);
    if (!caption.empty()) {
        selected_->SetPen(kWhite);
        selected_->DrawString(10, 10, caption);
    }
}

void CaptureWindows::SelectedBanner(int x, int y, const std::string& text, int fontAfter) {
    if (!selected_) return;
    selected_->SetPen(kWhite);
    // After the 32-point banner the font is set back to fontAfter, which later captions then use.
    selected_->SetFont(32, "ARIEL");
    selected_->DrawString(x, y, text);
    selected_->SetFont(fontAfter, "ARIEL");
}

void CaptureWindows::ShowMosaic(const uint8_t* mosaic) {
    if (!mosaic_ || mosaic == nullptr) return;
    image_.FillFromGrey(mosaic, cols_ / 2, rows_);
    mosaic_->DrawImage(image_, 0, 0);
}

void CaptureWindows::Close() {
    commands_.reset();
    mosaic_.reset();
    selected_.reset();
}

}  // namespace capture
