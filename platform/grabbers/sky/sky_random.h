#pragma once
// The sky's own pseudo-random numbers. They must not come from the suite's shared rand()
// sequence: drawing stars and noise would then shift the numbers every other caller sees.
// SplitMix64: tiny, fast, and a good mixer, so a value can also be keyed by (seed, channel,
// frame) without keeping state.
#include <cmath>
#include <cstdint>

namespace grabbers::sky {

inline uint64_t SkyMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A hash of several keys, for values that depend on where they are used, not on call order.
inline uint64_t SkyKey(uint64_t a, uint64_t b, uint64_t c = 0) {
    return SkyMix(SkyMix(SkyMix(a) ^ b) ^ c);
}

class SkyRandom {
public:
    explicit SkyRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next() { return SkyMix(state_++); }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Standard normal (Box-Muller; one value per call is enough here).
    double Normal() {
        double u = Uniform();
        if (u < 1e-300) u = 1e-300;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Uniform());
    }

private:
    uint64_t state_;
};

}  // namespace grabbers::sky
