/*
 * Keeps the written names in a growing vector, plus the index of the last dispatched one; every
 * access to the names takes the mutex.
 */
#include "lib/capture/ff_list.h"

namespace capture {

void FFlist::Add(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    names_.push_back(name);
}

int64_t FFlist::Index() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int64_t>(names_.size()) - 1;
}

std::string FFlist::NextToDispatch() {
    std::lock_guard<std::mutex> guard(lock_);
    ++dispatched_;
    // The index moves before the lookup; with no name waiting, at() throws std::out_of_range.
    return names_.at(static_cast<size_t>(dispatched_));
}

std::string FFlist::Name(int64_t index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return names_.at(static_cast<size_t>(index));
}

std::vector<std::string> FFlist::Names() const {
    std::lock_guard<std::mutex> guard(lock_);
    return names_;
}

}  // namespace capture
