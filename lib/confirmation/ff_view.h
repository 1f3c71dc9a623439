#pragma once
// The FF file of the track on screen: its planes as read, with a pristine copy of the maximum-
// pixel plane, since the windows draw the band edges into the plane in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"

namespace confirmation {

class FFView {
public:
    FFView();
    ~FFView();
    FFView(const FFView&) = delete;
    FFView& operator=(const FFView&) = delete;

    // Loads an FF file. `renameBad`: a bad file is renamed ".bad" by the reader (the confirmation
    // program's gate); without it the file is checked first and left as it is. A file whose size
    // differs from `rows` x `cols` (when they are above 0) counts as unreadable, with a message.
    // False when the file cannot be used; *why says so.
    bool Load(const std::string& path, bool renameBad, int32_t rows, int32_t cols,
              std::string* why = nullptr);
    bool Loaded() const { return loaded_; }

    int32_t Rows() const { return state_.rows; }
    int32_t Cols() const { return state_.cols; }
    int32_t Frames() const { return state_.framesPerBlock; }
    double FrameRate() const { return state_.frameRate; }
    const common::ff::FFcompressionState& State() const { return state_; }

    // The maximum-pixel plane drawn into (band edges), and the one read.
    uint8_t* MaxPixel() { return state_.maxpixel; }
    const std::vector<uint8_t>& PristineMaxPixel() const { return pristine_; }
    // Puts the plane back as read.
    void RestoreMaxPixel();

    // The frame a segment shows: the average plane, with each pixel whose maximum occurred in
    // frame f taking its maximum value (nothing when f lies outside the file's frames).
    void BuildFrame(int32_t f, std::vector<uint8_t>& frame) const;

private:
    common::ff::FFcompressionState state_;
    std::vector<uint8_t> pristine_;
    bool loaded_ = false;
};

}  // namespace confirmation
