/*
 * Drives grabusb's windows from the shared DongleFrames. The constructor sizes the mosaic and a
 * blank frame. Pending and Started put banners over the selected view, and OnKey records digits.
 * OnFrame refreshes tiles and calls UpdateView, which redraws the view with the selected line's
 * maxpixel plane or the blank frame. The selection is a device line number, not a channel, and
 * ChannelOfLine maps it afresh on each use.
 */
#include "capture/grabusb/grabusb_display.h"

#include "common/text/text_lines.h"
#include "base/clock.h"

namespace grabusb {

using common::text::Format;

GrabusbDisplay::GrabusbDisplay(const DongleFrames& frames, int count)
    : frames_(frames),
      count_(count < 1 ? 1 : count),
      rows_(frames.Rows()),
      cols_(frames.Cols()),
      layout_(capture::EightTileMosaic(frames.Rows(), frames.Cols())) {
    mosaic_.assign(static_cast<size_t>(layout_.Rows()) * static_cast<size_t>(layout_.Cols()), 0);
    // zero_ is one all-zero frame, drawn wherever a line has no signal or no usable plane.
    zero_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), 0);
    windows_ = std::make_unique<capture::CaptureWindows>(rows_, cols_, 0, "Grabusb Console Window");
    const int ref = frames_.Reference();
    selection_ = ref >= 0 ? frames_.Line(ref).line : 0;
}

// Linear search over the channels for the one carrying this device line; -1 when none does.
int GrabusbDisplay::ChannelOfLine(int line) const {
    for (int c = 0; c < frames_.Channels(); ++c)
        if (frames_.Line(c).line == line) return c;
    return -1;
}

void GrabusbDisplay::Pending(const uint8_t* referenceBuffer) {
    windows_->ShowSelected(referenceBuffer);
    windows_->SelectedBanner(cols_ / 2 - 140, rows_ / 3, "CAPTURE PENDING");
    // All eight tiles are drawn, with zero_ for any line whose channel has no signal.
    for (int line = 0; line < 8; ++line) {
        int c = ChannelOfLine(line);
        const uint8_t* frame = frames_.Signal(c) ? frames_.Grey(c) : zero_.data();
        capture::UpdateMosaicTile(layout_, line, frame, selection_, mosaic_.data());
    }
    windows_->ShowMosaic(mosaic_.data());
    lastView_ = os::ClockSeconds();
}

void GrabusbDisplay::Started() { windows_->SelectedBanner(cols_ / 2 - 140, rows_ / 3, "CAPTURE STARTED"); }

void GrabusbDisplay::OnKey(int key) {
    // Non-digits are ignored. Any digit moves the selection on by one, modulo 8, so 7 wraps to 0.
    // A 0 turns the automatic scan on and 1..9 turn it off, and digit_ makes the next OnFrame
    // redraw at once.
    if (key < '0' || key > '9') return;
    selection_ = (selection_ + 1) % 8;
    autoScan_ = key == '0';
    digit_ = true;
}

void GrabusbDisplay::OnFrame(int channel) {
    // A channel's tile is refreshed only when its FramesRead is a multiple of 150, for example
    // frames 0, 150 and 300.
    if (frames_.Signal(channel) && frames_.FramesRead(channel) % 150 == 0)
        capture::UpdateMosaicTile(layout_, frames_.Line(channel).line, frames_.Grey(channel), selection_, mosaic_.data());
    if (os::ClockSeconds() - lastView_ > 4.9 || digit_) UpdateView();
}

void GrabusbDisplay::UpdateView() {
    digit_ = false;
    // The scan tries the following lines in order, wrapping within count_. With count_ 4 and
    // selection 2 it tries 3, 0, 1, 2, and the selection stays put if none has a signal.
    if (autoScan_) {
        for (int step = 1; step <= count_; ++step) {
            int line = (selection_ + step) % count_;
            if (frames_.Signal(ChannelOfLine(line))) {
                selection_ = line;
                break;
            }
        }
    }
    const int c = ChannelOfLine(selection_);
    const bool signal = frames_.Signal(c);
    capture::UpdateMosaicTile(layout_, selection_, signal ? frames_.Grey(c) : zero_.data(), selection_, mosaic_.data());
    os::UtcTime t = os::SystemTimeUTC();
    std::string caption = signal ? Format("%06d  %04d_%02d_%02d  %02d:%02d:%02d UT", frames_.Line(c).camera, t.year,
                                          t.month, t.day, t.hour, t.minute, t.second)
                                 : Format("------  %04d_%02d_%02d  %02d:%02d:%02d UT", t.year, t.month, t.day, t.hour,
                                          t.minute, t.second);
    int rows = 0, cols = 0;
    const uint8_t* view = zero_.data();
    // The plane replaces zero_ only if pictures are attached, the line has a signal, MaxpixelPlane
    // succeeds and its size equals the frame size.
    if (signal && pictures_ != nullptr && pictures_->MaxpixelPlane(c, &plane_, &rows, &cols) && rows == rows_ &&
        cols == cols_)
        view = plane_.data();
    windows_->ShowSelected(view, caption);
    windows_->ShowMosaic(mosaic_.data());
    lastView_ = os::ClockSeconds();
}

void GrabusbDisplay::Finish() {
    windows_->SelectedBanner(cols_ / 2 - 115, rows_ / 3, "Capture Completed", 32);
    windows_->SelectedBanner(cols_ / 2 - 160, rows_ / 3 + 50, "FINISHING PROCESSING");
}

// Destroys the windows.
void GrabusbDisplay::Close() { windows_.reset(); }

}  // namespace grabusb
