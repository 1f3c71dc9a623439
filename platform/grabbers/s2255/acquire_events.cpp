/*
 * Counts buffer fills per channel under one mutex and hands them to waiters one at a time: Signal
 * adds one, WaitAny takes one, and Clear drops a channel's backlog. Out-of-range channels are
 * ignored.
 */
#include "platform/grabbers/s2255/acquire_events.h"

#include <chrono>

#include "base/clock.h"

namespace grabbers::s2255 {

void AcquireEvents::Signal(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++pending_[channel];
    }
    // Notified after the lock is released, so a woken waiter does not block on it straight away.
    changed_.notify_all();
}

void AcquireEvents::Clear(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    std::lock_guard<std::mutex> guard(lock_);
    pending_[channel] = 0;
}

int AcquireEvents::Pending(int channel) const {
    if (channel < 0 || channel >= kChannels) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    return pending_[channel];
}

int AcquireEvents::WaitAny(double timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    auto ready = [&] {
        for (int c = 0; c < kChannels; ++c)
            if (pending_[c] > 0) return true;
        return false;
    };
    if (timeoutMs < 0.0) {
        changed_.wait(guard, ready);
    } else if (!changed_.wait_for(guard, os::RealDuration(timeoutMs), ready)) {
        return -1;
    }
    for (int k = 0; k < kChannels; ++k) {
        // Example: with nextFirst_ 2 and channels 0 and 3 pending, 3 is returned and the next wait
        // looks at channel 0 first.
        const int c = (nextFirst_ + k) % kChannels;
        if (pending_[c] > 0) {
            --pending_[c];
            nextFirst_ = (c + 1) % kChannels;
            return c;
        }
    }
    return -1;
}

}  // namespace grabbers::s2255
