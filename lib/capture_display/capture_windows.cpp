/*
 * Builds and drives the capture programs' display. SelectableViewLayout computes the window places
 * from the frame size and the desktop width. The constructor makes the three kit windows in a
 * fixed order and then moves the console beside them. ShowSelected and ShowMosaic pass grey frames
 * through one shared kit::Image into their windows. The windows are held by unique_ptrs; once
 * Close has run, the show calls return early.
 */
#include "lib/capture_display/capture_windows.h"

#include <algorithm>

#include "platform/kit/input.h"
#include "base/clock.h"

namespace capture {
namespace {

const kit::Colour kBlack{0, 0, 0};
const kit::Colour kWhite{255, 255, 255};

std::unique_ptr<kit::Window> MakeWindow(const WindowPlace& p) {
    // A zero or negative size from the layout still yields a window of at least 1 x 1.
    return std::make_unique<kit::Window>(std::max(1, p.width), std::max(1, p.height), p.x, p.y);
}

// The window is looked up by its title, as the desktop would find it, and raised.
void TitleAndRaise(kit::Window& window, const std::string& title) {
    window.ChangeTitle(title);
    // The pause comes between retitling and the lookup by that title; if no window carries the
    // title, nothing is raised.
    os::SleepMs(40.0);
    if (kit::Window* found = kit::FindWindow(title)) found->BringToFront();
}

}  // namespace

CaptureWindowLayout SelectableViewLayout(int rows, int cols, int top, const std::string& consoleTitle) {
    // With a 1920-wide desktop and cols 640: 1920 - 960 - 10 = 950 for the commands window and
    // console.
    const int side = std::max(1, kit::DesktopSize().width - 3 * cols / 2 - 10);
    CaptureWindowLayout l;
    l.consoleTitle = consoleTitle;
    l.selected = {cols, rows, 0, top};
    l.mosaic = {cols / 2, rows, cols + 3, top};
    // With rows 480 the commands window sits at top + 340, and the console fills the 340 rows
    // above it. If rows is below 140, the console's height goes negative and is raised to 1 by the
    // max() when the console is moved.
    l.commands = {side, 140, 3 * cols / 2 + 10, top + rows - 140};
    l.console = {side, rows - 140, 3 * cols / 2 + 10, top};
    l.legendFontSize = 14;
    l.legend = {{20, 10, "NUM LOCK ON to use # keypad"},
                {20, 40, "Select hi-res view shown using:"},
                {20, 60, "    Any # goes to next camera"},
                {20, 80, "    0 to auto scan every 5 sec"},
                {20, 110, "CTRL-P twice to stop capture"}};
    return l;
}

CaptureWindows::CaptureWindows(int rows, int cols, int top, const std::string& consoleTitle)
    : CaptureWindows(SelectableViewLayout(rows, cols, top, consoleTitle)) {}

CaptureWindows::CaptureWindows(const CaptureWindowLayout& layout) : layout_(layout) {
    kit::SetConsoleTitle(layout_.consoleTitle);
    selected_ = MakeWindow(layout_.selected);
    selected_->SetFont(14, "ARIEL");
    TitleAndRaise(*selected_, "Video Camera Selected");
    mosaic_ = MakeWindow(layout_.mosaic);
    mosaic_->SetFont(14, "ARIEL");
    TitleAndRaise(*mosaic_, "Video Camera Mosaic");
    commands_ = MakeWindow(layout_.commands);
    commands_->SetBrush(kBlack);
    // A commandsFillWidth of 0 or less fills the window's full width.
    const int fill = layout_.commandsFillWidth > 0 ? layout_.commandsFillWidth : commands_->Width();
    commands_->DrawRectangle(0, 0, fill, commands_->Height());
    commands_->SetPen(kWhite);
    commands_->SetFont(layout_.legendFontSize, "ARIEL");
    for (const LegendLine& line : layout_.legend) commands_->DrawString(line.x, line.y, line.text);
    TitleAndRaise(*commands_, "User Commands");
    kit::MoveConsole(layout_.console.x, layout_.console.y, std::max(1, layout_.console.width),
                     std::max(1, layout_.console.height));
    kit::BringConsoleToFront();
}

CaptureWindows::~CaptureWindows() { Close(); }

void CaptureWindows::ShowSelected(const uint8_t* frame, const std::string& caption) {
    // Nothing is drawn after Close, for a null frame, or when the selected place has no area;
    // otherwise the frame is read as a width x height grey image.
    if (!selected_ || frame == nullptr || layout_.selected.width <= 0 || layout_.selected.height <= 0) return;
    image_.FillFromGrey(frame, layout_.selected.width, layout_.selected.height);
    selected_->DrawImage(image_, 0, 0);
    if (!caption.empty()) {
        selected_->SetPen(kWhite);
        selected_->DrawString(10, 10, caption);
    }
}

void CaptureWindows::SelectedBanner(int x, int y, const std::string& text, int fontAfter) {
    if (!selected_) return;
    selected_->SetPen(kWhite);
    selected_->SetFont(32, "ARIEL");
    selected_->DrawString(x, y, text);
    // Restores the chosen size so later captions are not drawn at 32 points.
    selected_->SetFont(fontAfter, "ARIEL");
}

void CaptureWindows::ShowMosaic(const uint8_t* mosaic) {
    if (!mosaic_ || mosaic == nullptr || layout_.mosaic.width <= 0 || layout_.mosaic.height <= 0) return;
    image_.FillFromGrey(mosaic, layout_.mosaic.width, layout_.mosaic.height);
    mosaic_->DrawImage(image_, 0, 0);
}

// Released in the reverse order of creation.
void CaptureWindows::Close() {
    commands_.reset();
    mosaic_.reset();
    selected_.reset();
}

}  // namespace capture
