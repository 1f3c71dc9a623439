/*
 * Keeps one FF file's decoded planes in memory for the confirmation windows. Load fills state_
 * through the ff reader, checks the image size, and copies the maximum-pixel plane into pristine_.
 * The windows may then draw into state_.maxpixel. RestoreMaxPixel copies pristine_ back over it,
 * and BuildFrame rebuilds single frames from the average plane and pristine_. Call Load before the
 * other methods: RestoreMaxPixel does nothing until a load succeeds, and BuildFrame reads
 * pristine_.
 */
#include "lib/confirmation/ff_view.h"

#include <algorithm>
#include <cstring>

#include "common/ff/ff_file.h"

using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileValidity;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace confirmation {

// The reader's state is reset when the view is made and cleaned up when it is destroyed, so each
// reader call works on an initialised structure.
FFView::FFView() { MTPcompression_UChar_MemReset(&state_); }

FFView::~FFView() { MTPcompression_UChar_MemCleanup(&state_); }

bool FFView::Load(const std::string& path, bool renameBad, int32_t rows, int32_t cols,
                  std::string* why) {
    // Cleared first, so that every failing path below leaves Loaded() false and RestoreMaxPixel
    // inert.
    loaded_ = false;
    // Without renameBad, a nonzero validity code ends the load here, before FileRead is ever
    // called on the file.
    if (!renameBad) {
        const int32_t code = MTPcompression_UChar_FileValidity(path.c_str());
        if (code != 0) {
            if (why) *why = "FF file " + path + " is not readable (code " + std::to_string(code) + ")";
            return false;
        }
    }
    const int32_t code = MTPcompression_UChar_FileRead(path.c_str(), &state_);
    if (code != 0) {
        if (why) *why = "FF file " + path + " is not readable (code " + std::to_string(code) + ")";
        return false;
    }
    // A bound of 0 skips its check. With rows 480 and a file of 600 rows, the load fails; note
    // that the message gives width before height.
    if ((rows > 0 && state_.rows != rows) || (cols > 0 && state_.cols != cols)) {
        if (why)
            *why = "FF file " + path + " is " + std::to_string(state_.cols) + " x " +
                   std::to_string(state_.rows) + ", not " + std::to_string(cols) + " x " +
                   std::to_string(rows) + " as the night's first FF file";
        return false;
    }
    const size_t n = static_cast<size_t>(state_.rows) * state_.cols;
    // Copies the n bytes as read, before any window draws band edges into state_.maxpixel.
    pristine_.assign(state_.maxpixel, state_.maxpixel + n);
    loaded_ = true;
    return true;
}

void FFView::RestoreMaxPixel() {
    // Copies pristine_.size() bytes, which is rows x cols from the last successful load.
    if (loaded_) std::memcpy(state_.maxpixel, pristine_.data(), pristine_.size());
}

void FFView::BuildFrame(int32_t f, std::vector<uint8_t>& frame) const {
    const size_t n = static_cast<size_t>(state_.rows) * state_.cols;
    // Starts every frame from the average plane. When f is out of range or there is no frame
    // index, that plane is the whole result.
    frame.assign(state_.avepixel, state_.avepixel + n);
    if (f < 0 || f >= state_.framesPerBlock || state_.frameIndex == nullptr) return;
    // frameStarts[f] and frameCounts[f] pick the slice of frameIndex that lists the pixels whose
    // maximum fell in frame f. Those pixels take their values from pristine_, so edges drawn into
    // the live plane never show in a frame.
    const int32_t start = state_.frameStarts[f], count = state_.frameCounts[f];
    for (int32_t k = 0; k < count; ++k) {
        const int32_t at = state_.frameIndex[start + k];
        frame[static_cast<size_t>(at)] = pristine_[static_cast<size_t>(at)];
    }
}

}  // namespace confirmation
