// SIMD per-frame kernels, 16 pixels (SSE2) or 32 pixels (AVX2) at a time.
//
// The four largest values are kept by a max/min insertion network, which gives the same
// descending list as the reference's shift-and-insert for every case, ties included. The
// frame of the maximum takes b where p beats the maximum; ties (p equal to the maximum) need
// the shared tie counter in row-major order, so their lanes are finished one by one, lowest
// first. A group whose pixels all lie below their fourth largest value touches only the sums.
// The pair kernels add two consecutive frames in one pass, which halves the traffic to the
// accumulators (the step is bound by it: 12 bytes of state per pixel).
#include "common/ff/ff_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace common::ff::kernels {
namespace {

// Applies the ties of one group in pixel order; mask bit j = lane j equals its maximum.
inline int32_t FinishTies(unsigned mask, const FFaccumulatorPlanes& a, size_t i, uint8_t b,
                          const int16_t* tieTable, int32_t counter) {
    // Takes the lanes from lowest to highest: ctz gives the lowest set bit, and mask &= mask - 1
    // clears it. For example, mask 0b1010 at i = 32 handles pixel 33 and then pixel 35. Each tie
    // advances the 16-bit counter, so 0xFFFF wraps to 0. It then raises the pixel's 8-bit tie
    // count, which wraps after 255, and takes frame b when the new count is at most
    // tieTable[counter].
    while (mask != 0) {
        size_t j = i + static_cast<size_t>(__builtin_ctz(mask));
        mask &= mask - 1;
        counter = (counter + 1) & 0xFFFF;
        uint8_t tie = static_cast<uint8_t>(a.tieCount[j] + 1);
        a.tieCount[j] = tie;
        if (tie <= tieTable[counter]) a.frameOfMaximum[j] = b;
    }
    return counter;
}

}  // namespace

// Runtime CPU checks. The AVX2 kernels are built with a target attribute instead of for the whole
// file, so they must only run where HaveAVX2 is true.
bool HaveSSE2() { return __builtin_cpu_supports("sse2"); }
bool HaveAVX2() { return __builtin_cpu_supports("avx2"); }

// Works on 16 pixels per step, and the pixels left over go to UpdatePlanesScalar from i. The frame
// is loaded unaligned. Every accumulator plane is read and written with aligned 16-byte loads and
// stores, so each plane at every i must sit on a 16-byte boundary.
int32_t UpdatePlanesSSE2(const uint8_t* frame, const FFaccumulatorPlanes& planes, size_t n, uint8_t b,
                         const int16_t* tieTable, int32_t counter) {
    // A local copy: the byte stores below cannot alias it, so its pointers stay in registers.
    const FFaccumulatorPlanes a = planes;
    const __m128i zero = _mm_setzero_si128();
    const __m128i frameB = _mm_set1_epi8(static_cast<char>(b));
    const __m128i one = _mm_set1_epi8(1);
    size_t i = 0;
    // i ends at the largest multiple of 16 not above n. For n = 100, the groups cover pixels 0..95
    // and the scalar tail covers 96..99.
    for (; i + 16 <= n; i += 16) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        // The pixels are zero-extended to 16 bits: pLo holds pixels 0..7 and pHi holds 8..15,
        // which matches sum and sum + 1.
        __m128i pLo = _mm_unpacklo_epi8(p, zero);
        __m128i pHi = _mm_unpackhi_epi8(p, zero);
        auto* sum = reinterpret_cast<__m128i*>(a.sum + i);
        // The 16-bit add wraps modulo 65536, like the scalar static_cast<uint16_t>.
        _mm_store_si128(sum, _mm_add_epi16(_mm_load_si128(sum), pLo));
        _mm_store_si128(sum + 1, _mm_add_epi16(_mm_load_si128(sum + 1), pHi));
        __m128i qLo = _mm_mullo_epi16(pLo, pLo);  // 255 x 255 fits 16 bits unsigned
        __m128i qHi = _mm_mullo_epi16(pHi, pHi);
        auto* sq = reinterpret_cast<__m128i*>(a.sumOfSquares + i);
        // The squares are widened by unpacking with zero, not by sign extension. Read as signed,
        // 65025 would be negative.
        _mm_store_si128(sq, _mm_add_epi32(_mm_load_si128(sq), _mm_unpacklo_epi16(qLo, zero)));
        _mm_store_si128(sq + 1, _mm_add_epi32(_mm_load_si128(sq + 1), _mm_unpackhi_epi16(qLo, zero)));
        _mm_store_si128(sq + 2, _mm_add_epi32(_mm_load_si128(sq + 2), _mm_unpacklo_epi16(qHi, zero)));
        _mm_store_si128(sq + 3, _mm_add_epi32(_mm_load_si128(sq + 3), _mm_unpackhi_epi16(qHi, zero)));

        auto* l3p = reinterpret_cast<__m128i*>(a.largest[3] + i);
        __m128i l3 = _mm_load_si128(l3p);
        // max(p, l3) == p holds exactly where p >= l3. The group is skipped only when no lane
        // reaches its l3. Lanes below l3 in a group that is not skipped pass through the network
        // unchanged: p < l3 <= l2 <= l1 <= l0, so every max keeps the old value and eq and gt are
        // false.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(p, l3), p)) == 0) continue;  // all p < l3

        auto* l0p = reinterpret_cast<__m128i*>(a.largest[0] + i);
        auto* l1p = reinterpret_cast<__m128i*>(a.largest[1] + i);
        auto* l2p = reinterpret_cast<__m128i*>(a.largest[2] + i);
        __m128i l0 = _mm_load_si128(l0p);
        __m128i l1 = _mm_load_si128(l1p);
        __m128i l2 = _mm_load_si128(l2p);
        // eq marks p == l0. gt marks p >= l0 without equality, that is p > l0, so the two masks
        // never share a lane.
        __m128i eq = _mm_cmpeq_epi8(p, l0);
        __m128i gt = _mm_andnot_si128(eq, _mm_cmpeq_epi8(_mm_max_epu8(p, l0), p));
        // The insertion network keeps max(p, l0) in l0 and carries min(p, l0) down, and each level
        // does the same; the last min is dropped. Take 9,7,5,3 and p = 6: l0 stays 9 with t = 6,
        // l1 = 7 with t = 6, l2 = 6 with t = 5, l3 = 5, giving 9,7,6,5. For a tie, p = 9 gives
        // 9,9,7,5. Both match the scalar branches.
        __m128i t = _mm_min_epu8(p, l0);
        _mm_store_si128(l0p, _mm_max_epu8(p, l0));
        _mm_store_si128(l1p, _mm_max_epu8(t, l1));
        t = _mm_min_epu8(t, l1);
        _mm_store_si128(l2p, _mm_max_epu8(t, l2));
        t = _mm_min_epu8(t, l2);
        _mm_store_si128(l3p, _mm_max_epu8(t, l3));

        // SSE2 has no byte blend, so and/andnot/or writes frame b and tie count 1 into the gt
        // lanes only. The stores are skipped when no lane beat its maximum.
        unsigned gtMask = static_cast<unsigned>(_mm_movemask_epi8(gt));
        if (gtMask != 0) {
            auto* fm = reinterpret_cast<__m128i*>(a.frameOfMaximum + i);
            auto* tc = reinterpret_cast<__m128i*>(a.tieCount + i);
            _mm_store_si128(fm, _mm_or_si128(_mm_and_si128(gt, frameB), _mm_andnot_si128(gt, _mm_load_si128(fm))));
            _mm_store_si128(tc, _mm_or_si128(_mm_and_si128(gt, one), _mm_andnot_si128(gt, _mm_load_si128(tc))));
        }
        unsigned eqMask = static_cast<unsigned>(_mm_movemask_epi8(eq));
        // Ties are handled one group at a time in rising i, and lowest lane first within a group.
        // The counter therefore meets them in row-major order, as in the scalar kernel.
        if (eqMask != 0) counter = FinishTies(eqMask, a, i, b, tieTable, counter);
    }
    return UpdatePlanesScalar(frame, a, i, n, b, tieTable, counter);
}

// Same steps as the SSE2 kernel with 32 pixels per step; the planes must be 32-byte aligned for
// the aligned 256-bit loads and stores.
__attribute__((target("avx2"))) int32_t UpdatePlanesAVX2(const uint8_t* frame, const FFaccumulatorPlanes& planes,
                                                         size_t n, uint8_t b, const int16_t* tieTable,
                                                         int32_t counter) {
    // A local copy: the byte stores below cannot alias it, so its pointers stay in registers.
    const FFaccumulatorPlanes a = planes;
    const __m256i frameB = _mm256_set1_epi8(static_cast<char>(b));
    const __m256i one = _mm256_set1_epi8(1);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + i));
        // cvtepu8_epi16 crosses the 128-bit halves, so pLo holds pixels 0..15 and pHi holds 16..31
        // in order, with no permute needed.
        __m256i pLo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p));
        __m256i pHi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p, 1));
        auto* sum = reinterpret_cast<__m256i*>(a.sum + i);
        _mm256_store_si256(sum, _mm256_add_epi16(_mm256_load_si256(sum), pLo));
        _mm256_store_si256(sum + 1, _mm256_add_epi16(_mm256_load_si256(sum + 1), pHi));
        __m256i qLo = _mm256_mullo_epi16(pLo, pLo);
        __m256i qHi = _mm256_mullo_epi16(pHi, pHi);
        auto* sq = reinterpret_cast<__m256i*>(a.sumOfSquares + i);
        // Each cvtepu16_epi32 zero-extends eight squares: pixels 0..7, 8..15, 16..23 and 24..31 go
        // to sq through sq + 3.
        _mm256_store_si256(sq, _mm256_add_epi32(_mm256_load_si256(sq),
                                                _mm256_cvtepu16_epi32(_mm256_castsi256_si128(qLo))));
        _mm256_store_si256(sq + 1, _mm256_add_epi32(_mm256_load_si256(sq + 1),
                                                    _mm256_cvtepu16_epi32(_mm256_extracti128_si256(qLo, 1))));
        _mm256_store_si256(sq + 2, _mm256_add_epi32(_mm256_load_si256(sq + 2),
                                                    _mm256_cvtepu16_epi32(_mm256_castsi256_si128(qHi))));
        _mm256_store_si256(sq + 3, _mm256_add_epi32(_mm256_load_si256(sq + 3),
                                                    _mm256_cvtepu16_epi32(_mm256_extracti128_si256(qHi, 1))));

        auto* l3p = reinterpret_cast<__m256i*>(a.largest[3] + i);
        __m256i l3 = _mm256_load_si256(l3p);
        // The same skip test as in the SSE2 kernel: the group is left alone when every lane is
        // below its l3.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(p, l3), p)) == 0) continue;

        auto* l0p = reinterpret_cast<__m256i*>(a.largest[0] + i);
        auto* l1p = reinterpret_cast<__m256i*>(a.largest[1] + i);
        auto* l2p = reinterpret_cast<__m256i*>(a.largest[2] + i);
        __m256i l0 = _mm256_load_si256(l0p);
        __m256i l1 = _mm256_load_si256(l1p);
        __m256i l2 = _mm256_load_si256(l2p);
        __m256i eq = _mm256_cmpeq_epi8(p, l0);
        __m256i gt = _mm256_andnot_si256(eq, _mm256_cmpeq_epi8(_mm256_max_epu8(p, l0), p));
        __m256i t = _mm256_min_epu8(p, l0);
        _mm256_store_si256(l0p, _mm256_max_epu8(p, l0));
        _mm256_store_si256(l1p, _mm256_max_epu8(t, l1));
        t = _mm256_min_epu8(t, l1);
        _mm256_store_si256(l2p, _mm256_max_epu8(t, l2));
        t = _mm256_min_epu8(t, l2);
        _mm256_store_si256(l3p, _mm256_max_epu8(t, l3));

        unsigned gtMask = static_cast<unsigned>(_mm256_movemask_epi8(gt));
        if (gtMask != 0) {
            auto* fm = reinterpret_cast<__m256i*>(a.frameOfMaximum + i);
            auto* tc = reinterpret_cast<__m256i*>(a.tieCount + i);
            // blendv picks frameB and one where the gt byte has its top bit set; compare results
            // are 0xFF or 0.
            _mm256_store_si256(fm, _mm256_blendv_epi8(_mm256_load_si256(fm), frameB, gt));
            _mm256_store_si256(tc, _mm256_blendv_epi8(_mm256_load_si256(tc), one, gt));
        }
        unsigned eqMask = static_cast<unsigned>(_mm256_movemask_epi8(eq));
        // The ties are finished after the gt stores. The lanes are disjoint, so the order of the
        // two steps changes no pixel.
        if (eqMask != 0) counter = FinishTies(eqMask, a, i, b, tieTable, counter);
    }
    return UpdatePlanesScalar(frame, a, i, n, b, tieTable, counter);
}

// Both frames of a pair, with the deferred ties of the second applied after the first frame
// of the tail and before its second frame.
inline int32_t FinishPair(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& a, size_t i,
                          size_t n, uint8_t b1, size_t deferred, const int16_t* tieTable, int32_t counter) {
    // The pair kernels put the second frame's ties off, so the tail runs in this order. First come
    // the first frame's tail pixels, which finishes every tie of frame b1. Next come the deferred
    // ties of b1 + 1 in group order. Last comes the second frame's tail, which gives the
    // frame-by-frame counter order.
    counter = UpdatePlanesScalar(first, a, i, n, b1, tieTable, counter);
    for (size_t k = 0; k < deferred; ++k) {
        // Each entry holds the group's start pixel in the high 32 bits and its tie mask in the low
        // 32 bits.
        uint64_t entry = a.deferredTies[k];
        counter = FinishTies(static_cast<unsigned>(entry), a, static_cast<size_t>(entry >> 32),
                             static_cast<uint8_t>(b1 + 1), tieTable, counter);
    }
    return UpdatePlanesScalar(second, a, i, n, static_cast<uint8_t>(b1 + 1), tieTable, counter);
}

// Both frames are added to the accumulators in one load and store of each plane. The largest
// values go through the network twice in registers. a.deferredTies needs room for one entry per
// 16-pixel group, which is up to n / 16 entries.
int32_t UpdatePairSSE2(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& planes, size_t n,
                       uint8_t b1, const int16_t* tieTable, int32_t counter) {
    // A local copy: the byte stores below cannot alias it, so its pointers stay in registers.
    const FFaccumulatorPlanes a = planes;
    const __m128i zero = _mm_setzero_si128();
    const __m128i frame1 = _mm_set1_epi8(static_cast<char>(b1));
    const __m128i frame2 = _mm_set1_epi8(static_cast<char>(b1 + 1));
    const __m128i one = _mm_set1_epi8(1);
    size_t deferred = 0;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        __m128i p1Lo = _mm_unpacklo_epi8(p1, zero), p1Hi = _mm_unpackhi_epi8(p1, zero);
        __m128i p2Lo = _mm_unpacklo_epi8(p2, zero), p2Hi = _mm_unpackhi_epi8(p2, zero);
        auto* sum = reinterpret_cast<__m128i*>(a.sum + i);
        // p1 + p2 is at most 510, so adding the pair first wraps the 16-bit sum exactly as two
        // separate adds would.
        _mm_store_si128(sum, _mm_add_epi16(_mm_load_si128(sum), _mm_add_epi16(p1Lo, p2Lo)));
        _mm_store_si128(sum + 1, _mm_add_epi16(_mm_load_si128(sum + 1), _mm_add_epi16(p1Hi, p2Hi)));
        // Pixel j's two values side by side as 16-bit pairs: madd gives p1 x p1 + p2 x p2.
        auto* sq = reinterpret_cast<__m128i*>(a.sumOfSquares + i);
        // x0 holds pixels 0..3 as (p1, p2) pairs, x1 holds 4..7, x2 holds 8..11 and x3 holds
        // 12..15, which matches sq through sq + 3. The values are at most 255, so madd's signed
        // multiply is exact, and 2 x 65025 = 130050 fits 32 bits.
        __m128i x0 = _mm_unpacklo_epi16(p1Lo, p2Lo), x1 = _mm_unpackhi_epi16(p1Lo, p2Lo);
        __m128i x2 = _mm_unpacklo_epi16(p1Hi, p2Hi), x3 = _mm_unpackhi_epi16(p1Hi, p2Hi);
        _mm_store_si128(sq, _mm_add_epi32(_mm_load_si128(sq), _mm_madd_epi16(x0, x0)));
        _mm_store_si128(sq + 1, _mm_add_epi32(_mm_load_si128(sq + 1), _mm_madd_epi16(x1, x1)));
        _mm_store_si128(sq + 2, _mm_add_epi32(_mm_load_si128(sq + 2), _mm_madd_epi16(x2, x2)));
        _mm_store_si128(sq + 3, _mm_add_epi32(_mm_load_si128(sq + 3), _mm_madd_epi16(x3, x3)));

        auto* l3p = reinterpret_cast<__m128i*>(a.largest[3] + i);
        __m128i l3 = _mm_load_si128(l3p);
        __m128i top = _mm_max_epu8(p1, p2);
        // The group is skipped when neither frame reaches l3. The first frame then leaves the list
        // unchanged, so the second frame's test against the old l3 still holds.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(top, l3), top)) == 0) continue;

        auto* l0p = reinterpret_cast<__m128i*>(a.largest[0] + i);
        auto* l1p = reinterpret_cast<__m128i*>(a.largest[1] + i);
        auto* l2p = reinterpret_cast<__m128i*>(a.largest[2] + i);
        __m128i l0 = _mm_load_si128(l0p), l1 = _mm_load_si128(l1p), l2 = _mm_load_si128(l2p);
        // The first frame's result stays in registers. The second frame is compared with the
        // updated l0, so a value that equals the first frame's new maximum counts as a tie of the
        // second frame.
        __m128i eq1 = _mm_cmpeq_epi8(p1, l0);
        __m128i gt1 = _mm_andnot_si128(eq1, _mm_cmpeq_epi8(_mm_max_epu8(p1, l0), p1));
        __m128i t = _mm_min_epu8(p1, l0);
        l0 = _mm_max_epu8(p1, l0);
        __m128i u = _mm_min_epu8(t, l1);
        l1 = _mm_max_epu8(t, l1);
        t = _mm_min_epu8(u, l2);
        l2 = _mm_max_epu8(u, l2);
        l3 = _mm_max_epu8(t, l3);
        __m128i eq2 = _mm_cmpeq_epi8(p2, l0);
        __m128i gt2 = _mm_andnot_si128(eq2, _mm_cmpeq_epi8(_mm_max_epu8(p2, l0), p2));
        t = _mm_min_epu8(p2, l0);
        _mm_store_si128(l0p, _mm_max_epu8(p2, l0));
        u = _mm_min_epu8(t, l1);
        _mm_store_si128(l1p, _mm_max_epu8(t, l1));
        t = _mm_min_epu8(u, l2);
        _mm_store_si128(l2p, _mm_max_epu8(u, l2));
        _mm_store_si128(l3p, _mm_max_epu8(t, l3));

        // The first frame's results are written before the second frame's, so the second frame
        // overrides them. For l0 = 10 with p1 = 12 and p2 = 12: gt1 sets frame b1 and count 1. eq2
        // then defers a tie that raises the count to 2, and it takes b1 + 1 if 2 <=
        // tieTable[counter].
        auto* fm = reinterpret_cast<__m128i*>(a.frameOfMaximum + i);
        auto* tc = reinterpret_cast<__m128i*>(a.tieCount + i);
        if (_mm_movemask_epi8(gt1) != 0) {
            _mm_store_si128(fm, _mm_or_si128(_mm_and_si128(gt1, frame1), _mm_andnot_si128(gt1, _mm_load_si128(fm))));
            _mm_store_si128(tc, _mm_or_si128(_mm_and_si128(gt1, one), _mm_andnot_si128(gt1, _mm_load_si128(tc))));
        }
        unsigned eqMask1 = static_cast<unsigned>(_mm_movemask_epi8(eq1));
        if (eqMask1 != 0) counter = FinishTies(eqMask1, a, i, b1, tieTable, counter);
        if (_mm_movemask_epi8(gt2) != 0) {
            _mm_store_si128(fm, _mm_or_si128(_mm_and_si128(gt2, frame2), _mm_andnot_si128(gt2, _mm_load_si128(fm))));
            _mm_store_si128(tc, _mm_or_si128(_mm_and_si128(gt2, one), _mm_andnot_si128(gt2, _mm_load_si128(tc))));
        }
        unsigned eqMask2 = static_cast<unsigned>(_mm_movemask_epi8(eq2));
        // The second frame's ties cannot be counted yet, because later groups may still hold ties
        // of the first frame.
        if (eqMask2 != 0) a.deferredTies[deferred++] = static_cast<uint64_t>(i) << 32 | eqMask2;
    }
    // The scalar tail and the deferred ties run in the order that keeps the counter frame by
    // frame.
    return FinishPair(first, second, a, i, n, b1, deferred, tieTable, counter);
}

// Same steps as the SSE2 pair kernel with 32 pixels per step; a.deferredTies needs room for up to
// n / 32 entries.
__attribute__((target("avx2"))) int32_t UpdatePairAVX2(const uint8_t* first, const uint8_t* second,
                                                       const FFaccumulatorPlanes& planes, size_t n, uint8_t b1,
                                                       const int16_t* tieTable, int32_t counter) {
    // A local copy: the byte stores below cannot alias it, so its pointers stay in registers.
    const FFaccumulatorPlanes a = planes;
    const __m256i frame1 = _mm256_set1_epi8(static_cast<char>(b1));
    const __m256i frame2 = _mm256_set1_epi8(static_cast<char>(b1 + 1));
    const __m256i one = _mm256_set1_epi8(1);
    size_t deferred = 0;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        __m256i p1Lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p1));
        __m256i p1Hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p1, 1));
        __m256i p2Lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p2));
        __m256i p2Hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p2, 1));
        auto* sum = reinterpret_cast<__m256i*>(a.sum + i);
        _mm256_store_si256(sum, _mm256_add_epi16(_mm256_load_si256(sum), _mm256_add_epi16(p1Lo, p2Lo)));
        _mm256_store_si256(sum + 1, _mm256_add_epi16(_mm256_load_si256(sum + 1), _mm256_add_epi16(p1Hi, p2Hi)));
        // 16-bit pairs (p1, p2) per pixel: madd gives p1 x p1 + p2 x p2; the unpacks work per
        // 128-bit half, so the permutes put the pixels back in order.
        auto* sq = reinterpret_cast<__m256i*>(a.sumOfSquares + i);
        // The unpacks work within each 128-bit half. x0 holds pixels 0..3 and 8..11, and x1 holds
        // 4..7 and 12..15. Selector 0x20 joins the low halves of s0 and s1, giving pixels 0..7,
        // and 0x31 joins the high halves, giving 8..15. The same holds for x2 and x3 with pixels
        // 16..31.
        __m256i x0 = _mm256_unpacklo_epi16(p1Lo, p2Lo), x1 = _mm256_unpackhi_epi16(p1Lo, p2Lo);
        __m256i x2 = _mm256_unpacklo_epi16(p1Hi, p2Hi), x3 = _mm256_unpackhi_epi16(p1Hi, p2Hi);
        __m256i s0 = _mm256_madd_epi16(x0, x0), s1 = _mm256_madd_epi16(x1, x1);
        __m256i s2 = _mm256_madd_epi16(x2, x2), s3 = _mm256_madd_epi16(x3, x3);
        _mm256_store_si256(sq, _mm256_add_epi32(_mm256_load_si256(sq), _mm256_permute2x128_si256(s0, s1, 0x20)));
        _mm256_store_si256(sq + 1, _mm256_add_epi32(_mm256_load_si256(sq + 1), _mm256_permute2x128_si256(s0, s1, 0x31)));
        _mm256_store_si256(sq + 2, _mm256_add_epi32(_mm256_load_si256(sq + 2), _mm256_permute2x128_si256(s2, s3, 0x20)));
        _mm256_store_si256(sq + 3, _mm256_add_epi32(_mm256_load_si256(sq + 3), _mm256_permute2x128_si256(s2, s3, 0x31)));

        auto* l3p = reinterpret_cast<__m256i*>(a.largest[3] + i);
        __m256i l3 = _mm256_load_si256(l3p);
        __m256i top = _mm256_max_epu8(p1, p2);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(top, l3), top)) == 0) continue;

        auto* l0p = reinterpret_cast<__m256i*>(a.largest[0] + i);
        auto* l1p = reinterpret_cast<__m256i*>(a.largest[1] + i);
        auto* l2p = reinterpret_cast<__m256i*>(a.largest[2] + i);
        __m256i l0 = _mm256_load_si256(l0p), l1 = _mm256_load_si256(l1p), l2 = _mm256_load_si256(l2p);
        __m256i eq1 = _mm256_cmpeq_epi8(p1, l0);
        __m256i gt1 = _mm256_andnot_si256(eq1, _mm256_cmpeq_epi8(_mm256_max_epu8(p1, l0), p1));
        __m256i t = _mm256_min_epu8(p1, l0);
        l0 = _mm256_max_epu8(p1, l0);
        __m256i u = _mm256_min_epu8(t, l1);
        l1 = _mm256_max_epu8(t, l1);
        t = _mm256_min_epu8(u, l2);
        l2 = _mm256_max_epu8(u, l2);
        l3 = _mm256_max_epu8(t, l3);
        __m256i eq2 = _mm256_cmpeq_epi8(p2, l0);
        __m256i gt2 = _mm256_andnot_si256(eq2, _mm256_cmpeq_epi8(_mm256_max_epu8(p2, l0), p2));
        t = _mm256_min_epu8(p2, l0);
        _mm256_store_si256(l0p, _mm256_max_epu8(p2, l0));
        u = _mm256_min_epu8(t, l1);
        _mm256_store_si256(l1p, _mm256_max_epu8(t, l1));
        t = _mm256_min_epu8(u, l2);
        _mm256_store_si256(l2p, _mm256_max_epu8(u, l2));
        _mm256_store_si256(l3p, _mm256_max_epu8(t, l3));

        auto* fm = reinterpret_cast<__m256i*>(a.frameOfMaximum + i);
        auto* tc = reinterpret_cast<__m256i*>(a.tieCount + i);
        if (_mm256_movemask_epi8(gt1) != 0) {
            _mm256_store_si256(fm, _mm256_blendv_epi8(_mm256_load_si256(fm), frame1, gt1));
            _mm256_store_si256(tc, _mm256_blendv_epi8(_mm256_load_si256(tc), one, gt1));
        }
        unsigned eqMask1 = static_cast<unsigned>(_mm256_movemask_epi8(eq1));
        if (eqMask1 != 0) counter = FinishTies(eqMask1, a, i, b1, tieTable, counter);
        if (_mm256_movemask_epi8(gt2) != 0) {
            _mm256_store_si256(fm, _mm256_blendv_epi8(_mm256_load_si256(fm), frame2, gt2));
            _mm256_store_si256(tc, _mm256_blendv_epi8(_mm256_load_si256(tc), one, gt2));
        }
        unsigned eqMask2 = static_cast<unsigned>(_mm256_movemask_epi8(eq2));
        // The 32-bit AVX2 mask fills the whole low word of the entry.
        if (eqMask2 != 0) a.deferredTies[deferred++] = static_cast<uint64_t>(i) << 32 | eqMask2;
    }
    return FinishPair(first, second, a, i, n, b1, deferred, tieTable, counter);
}

}  // namespace common::ff::kernels

#else  // no x86 SIMD: the kernels are never chosen

namespace common::ff::kernels {
// With no x86 SIMD both checks return false, so dispatch never picks these kernels. Their bodies
// only keep the symbols defined and run the scalar kernel over all pixels.
bool HaveSSE2() { return false; }
bool HaveAVX2() { return false; }
int32_t UpdatePlanesSSE2(const uint8_t* frame, const FFaccumulatorPlanes& a, size_t n, uint8_t b,
                         const int16_t* tieTable, int32_t counter) {
    return UpdatePlanesScalar(frame, a, 0, n, b, tieTable, counter);
}
int32_t UpdatePlanesAVX2(const uint8_t* frame, const FFaccumulatorPlanes& a, size_t n, uint8_t b,
                         const int16_t* tieTable, int32_t counter) {
    return UpdatePlanesScalar(frame, a, 0, n, b, tieTable, counter);
}
int32_t UpdatePairSSE2(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& a, size_t n,
                       uint8_t b1, const int16_t* tieTable, int32_t counter) {
    // The pair runs as two whole frames in order, so no ties need putting off.
    counter = UpdatePlanesScalar(first, a, 0, n, b1, tieTable, counter);
    return UpdatePlanesScalar(second, a, 0, n, static_cast<uint8_t>(b1 + 1), tieTable, counter);
}
int32_t UpdatePairAVX2(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& a, size_t n,
                       uint8_t b1, const int16_t* tieTable, int32_t counter) {
    // The AVX2 pair forwards to the SSE2 pair, which is scalar here.
    return UpdatePairSSE2(first, second, a, n, b1, tieTable, counter);
}
}  // namespace common::ff::kernels

#endif
