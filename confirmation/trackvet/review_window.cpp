/*
 * Holds the 30 slots as owned Slot objects, so Shift rotates pointers instead of copying records.
 * The slot index grows with age. StepBack and StepForward move the shown slot older and newer.
 */
#include "confirmation/trackvet/review_window.h"

#include <algorithm>

namespace trackvet {

ReviewWindow::ReviewWindow() {
    for (auto& s : slots_) s = std::make_unique<Slot>();
}

void ReviewWindow::Shift() {
    // A reverse rotation by one: slot k becomes k+1, and the old slot 29 comes round to 0 and is
    // reset.
    std::rotate(slots_.rbegin(), slots_.rbegin() + 1, slots_.rend());
    *slots_[0] = Slot{};
}

int32_t ReviewWindow::Oldest() const {
    for (int32_t k = kWindowSlots - 1; k >= 0; --k)
        if (slots_[static_cast<size_t>(k)]->filled) return k;
    return -1;
}

int32_t ReviewWindow::StepBack(int32_t c, int32_t minimumSegments) const {
    const int32_t oldest = Oldest();
    int32_t k = c + 1;
    while (k <= oldest && (*this)[k].track.segments < minimumSegments) ++k;
    if (k > oldest) k = oldest;
    // Never returns a slot newer than c, as when no older track exists.
    return k < c ? c : k;
}

int32_t ReviewWindow::StepForward(int32_t c, int32_t& skipCount, const std::string& skipMarker) {
    c = c - 1;
    while (skipCount > 0) {
        (*this)[c].state = kUndecided;
        --skipCount;
        if (c == 0) break;
        --c;
    }
    if ((*this)[c].track.ffName == skipMarker) {
        for (;;) {
            (*this)[c].state = kRejected;
            if (c == 0) break;
            --c;
            if ((*this)[c].track.ffName != skipMarker) break;
        }
    }
    return c;
}

}  // namespace trackvet
