/*
 * Advances one shared linear congruential state per call and returns bits 16 to 30 of the new
 * state.
 */
#include "common/numeric/suite_random.h"

#include <atomic>
#include <cstdint>

namespace common::numeric {
namespace {
std::atomic<uint32_t> state{1};
}

int SuiteRand() {
    uint32_t current = state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = current * 214013u + 2531011u;
    } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void SuiteSrand(unsigned int seed) { state.store(seed, std::memory_order_relaxed); }

}  // namespace common::numeric
