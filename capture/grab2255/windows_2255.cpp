/*
 * Builds and draws grab2255's windows: a black background the desktop's width and 60 pixels short
 * of its height, the mosaic (2·cols by rows) at the top left, and the half-size single-frame
 * window 25 pixels below it, with the console to its right. A frame or average plane reaches the
 * single window in three steps: Decimate2x2255 into half_, FillFromGrey into singleImage_, then
 * DrawImage. HalveSingle, LoadSingle and ShowLoadedSingle are those steps split apart so a
 * schedule can spread them over frames. Detections are pasted into tiles_ at index tilesDrawn_,
 * which only NextTile advances, and the whole mosaic is redrawn after each paste.
 */
#include "capture/grab2255/windows_2255.h"

#include <algorithm>

#include "platform/grabbers/s2255/device_2255.h"
#include "platform/kit/input.h"
#include "base/clock.h"

namespace grab2255 {
namespace {

using grabbers::s2255::Decimate2x2255;
using grabbers::s2255::PasteDetectionTile;

const char* const kSingleTitle = "Single Frame or Average of Video Feed";
const char* const kMosaicTitle = "Latest Detections";
const kit::Colour kBlack{0, 0, 0};
const kit::Colour kBlue{30, 144, 255};
const kit::Colour kGold{218, 165, 32};

std::unique_ptr<kit::Window> BlackWindow(int width, int height, int x, int y) {
    // At least 1 x 1 even for zero or negative sizes, painted black.
    auto window = std::make_unique<kit::Window>(std::max(1, width), std::max(1, height), x, y);
    window->SetBrush(kBlack);
    window->DrawRectangle(0, 0, window->Width(), window->Height());
    return window;
}

// The window is looked up by its title, as the desktop would find it, and raised.
void TitleAndRaise(kit::Window& window, const std::string& title) {
    window.ChangeTitle(title);
    // 40 ms pass between retitling and the lookup; when no window has the title yet, none is
    // raised.
    os::SleepMs(40.0);
    if (kit::Window* found = kit::FindWindow(title)) found->BringToFront();
}

}  // namespace

Windows2255::Windows2255(int rows, int cols) : rows_(rows), cols_(cols) {
    const kit::Size desktop = kit::DesktopSize();
    kit::SetConsoleTitle("grab2255 Console Window");
    os::SleepMs(40.0);
    background_ = BlackWindow(desktop.width, desktop.height - 60, 0, 0);
    // Placed below the mosaic, which fills y 0..rows-1; for 480 x 640 it is 320 x 240 at (0, 505).
    single_ = BlackWindow(cols / 2, rows / 2, 0, rows + 25);
    TitleAndRaise(*single_, kSingleTitle);
    mosaic_ = BlackWindow(2 * cols, rows, 0, 0);
    TitleAndRaise(*mosaic_, kMosaicTitle);
    // The console fills the rest of the desktop right of the single window, from the same top
    // edge.
    kit::MoveConsole(cols / 2, rows + 25, desktop.width - cols / 2, desktop.height - rows - 55);
    kit::BringConsoleToFront();

    // Halves rounded up, matching LoadSingle; 481 rows give 241.
    half_.assign(static_cast<size_t>((rows + 1) / 2) * static_cast<size_t>((cols + 1) / 2), 0);
    // Eight half-size tiles, four across and two down: 4·(cols/2) = 2·cols wide, 2·(rows/2) = rows
    // high.
    tiles_.assign(static_cast<size_t>(2 * cols) * static_cast<size_t>(rows), 0);
    grey_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 32);
}

Windows2255::~Windows2255() { Close(); }

void Windows2255::ShowSingle(const uint8_t* frame) {
    if (!single_ || frame == nullptr) return;  // no frame yet: the window keeps its picture
    Decimate2x2255(frame, rows_, cols_, half_.data());
    LoadSingle();
    ShowLoadedSingle();
}

bool Windows2255::HalveSingle(const capture::ChannelPictures& pictures, int channel) {
    int rows = 0, cols = 0;
    // A missing plane or one of another size returns before half_ is touched, so the previous
    // single-frame image stays loaded.
    if (!pictures.AveragePlane(channel, &plane_, &rows, &cols) || rows != rows_ || cols != cols_) return false;
    Decimate2x2255(plane_.data(), rows_, cols_, half_.data());
    return true;
}

void Windows2255::LoadSingle() { singleImage_.FillFromGrey(half_.data(), (cols_ + 1) / 2, (rows_ + 1) / 2); }

void Windows2255::ShowLoadedSingle() {
    // Width 0 means nothing has been loaded yet, so nothing is drawn.
    if (single_ && singleImage_.Width() > 0) single_->DrawImage(singleImage_, 0, 0);
}

void Windows2255::SingleText(int x, int y, const std::string& text) {
    if (single_) single_->DrawString(x, y, text);
}

void Windows2255::FirstDisplay(const uint8_t* frame) {
    ShowSingle(frame);
    single_->SetPen(kBlue, 10);
    single_->SetFont(28, "ARIEL");
    single_->DrawString(100, rows_ / 8, "Capture");
    single_->DrawString(60, rows_ / 4, "4-Channel 2255");
    // The gold pen and 16-point font stay set for later SingleText calls.
    single_->SetPen(kGold, 2);
    single_->SetFont(16, "ARIEL");
    // All eight tiles start as grey 32, and the next detection fills tile 0.
    for (int n = 0; n < 8; ++n) PasteDetectionTile(n, grey_.data(), rows_, cols_, tiles_.data());
    tilesDrawn_ = 0;
    ShowMosaic();
}

void Windows2255::PasteDetection(const uint8_t* maxpixel) {
    // Pasting doesn't advance the tile; a repeated call overwrites the same tile until NextTile.
    PasteDetectionTile(tilesDrawn_, maxpixel, rows_, cols_, tiles_.data());
    ShowMosaic();
}

void Windows2255::FinalDisplay(const uint8_t* frame) {
    if (!single_) return;
    ShowSingle(frame);
    single_->SetPen(kBlue, 8);
    single_->SetFont(28, "ARIEL");
    single_->DrawString(50, rows_ / 8, "Capture Completed");
    single_->DrawString(40, rows_ / 6, "FINISHING PROCESSING");
}

void Windows2255::ShowMosaic() {
    image_.FillFromGrey(tiles_.data(), 2 * cols_, rows_);
    mosaic_->DrawImage(image_, 0, 0);
}

void Windows2255::Close() {
    // The three windows are destroyed in the reverse of their creation order.
    mosaic_.reset();
    single_.reset();
    background_.reset();
}

}  // namespace grab2255
