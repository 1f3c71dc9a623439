/*
 * Polls a condition on the steady clock, sleeping 5 ms between tries, until it holds or the
 * deadline passes.
 */
#include "tests/support/wait.h"

#include <chrono>
#include <thread>

namespace test_support {

bool WaitUntil(const std::function<bool()>& condition, double deadlineSeconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    for (;;) {
        // The condition is tried before the deadline is checked, so even a zero deadline polls
        // once.
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace test_support
