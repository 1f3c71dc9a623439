#pragma once
// The review window: the 30 newest tracks read, slot 0 the newest, each with its decision, so
// that the operator can step back and decide again before a track is written. Slots that no
// track has reached yet stay empty: they are never shown, decided or written.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/detections/ftp_detectinfo.h"

namespace trackvet {

constexpr int32_t kWindowSlots = 30;
enum TrackState : int32_t { kRejected = 0, kAccepted = 1, kUndecided = 2 };

struct Slot {
    bool filled = false;
    common::detections::FTPMeteorRecord track;
    int32_t state = kUndecided;
    int32_t number = 0;      // 1-based in the file
    double julianDate = 0.0;
    int32_t shower = -1;
};

class ReviewWindow {
public:
    ReviewWindow();

    Slot& operator[](int32_t k) { return *slots_[static_cast<size_t>(k)]; }
    const Slot& operator[](int32_t k) const { return *slots_[static_cast<size_t>(k)]; }

    // Moves every slot one older; the oldest comes back, emptied, as slot 0. The caller has
    // finalised the oldest first.
    void Shift();

    // The oldest slot holding a track (-1 when none).
    int32_t Oldest() const;

    // Where Backspace goes from slot c: one older, passing over tracks with fewer segments than
    // the minimum, never past the oldest real track.
    int32_t StepBack(int32_t c, int32_t minimumSegments) const;

    // The forward step after a decision at slot c > 0: one newer, then the skip count spent on
    // newer tracks (made undecided), then the skip marker's FF file rejected on newer tracks of
    // that file. Returns the slot to show; updates skipCount.
    int32_t StepForward(int32_t c, int32_t& skipCount, const std::string& skipMarker);

private:
    std::array<std::unique_ptr<Slot>, kWindowSlots> slots_;
};

}  // namespace trackvet
