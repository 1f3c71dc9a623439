#pragma once
// Private to the compression: the per-frame kernels over FFaccumulatorPlanes. Each returns the
// tie counter after the frame. They must stay bit-identical with the reference kernel of
// ff_compression.cpp (the differential test holds them to it).
#include <cstddef>
#include <cstdint>

#include "common/ff/ff_compression.h"

namespace common::ff::kernels {

// Adds frame index b (1..N-1) of the block, pixels [start, n), in row-major order. The plain
// form of the SIMD kernels, also used for their tails.
inline int32_t UpdatePlanesScalar(const uint8_t* frame, const FFaccumulatorPlanes& planes, size_t start, size_t n,
                                  uint8_t b, const int16_t* tieTable, int32_t counter) {
    const FFaccumulatorPlanes a = planes;  // not aliased by the byte stores below
    uint8_t* l0 = a.largest[0];
    uint8_t* l1 = a.largest[1];
    uint8_t* l2 = a.largest[2];
    uint8_t* l3 = a.largest[3];
    for (size_t i = start; i < n; ++i) {
        uint8_t p = frame[i];
        a.sum[i] = static_cast<uint16_t>(a.sum[i] + p);
        a.sumOfSquares[i] += static_cast<uint32_t>(p) * p;
        if (p < l3[i]) continue;
        if (p > l0[i]) {
            l3[i] = l2[i], l2[i] = l1[i], l1[i] = l0[i], l0[i] = p;
            a.frameOfMaximum[i] = b;
            a.tieCount[i] = 1;
        } else if (p == l0[i]) {
            l3[i] = l2[i], l2[i] = l1[i], l1[i] = p;
            counter = (counter + 1) & 0xFFFF;
            a.tieCount[i] = static_cast<uint8_t>(a.tieCount[i] + 1);
            if (a.tieCount[i] <= tieTable[counter]) a.frameOfMaximum[i] = b;
        } else if (p > l1[i]) {
            l3[i] = l2[i], l2[i] = l1[i], l1[i] = p;
        } else if (p > l2[i]) {
            l3[i] = l2[i], l2[i] = p;
        } else {
            l3[i] = p;
        }
    }
    return counter;
}

// Adds two consecutive frames b1 and b1 + 1 in one pass over the accumulators. The ties of
// the second frame are put off to the end of the pass (list in a.deferredTies), so that the tie
// counter meets every tie of the first frame before any of the second, as frame by frame.
int32_t UpdatePairSSE2(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& a, size_t n,
                       uint8_t b1, const int16_t* tieTable, int32_t counter);
int32_t UpdatePairAVX2(const uint8_t* first, const uint8_t* second, const FFaccumulatorPlanes& a, size_t n,
                       uint8_t b1, const int16_t* tieTable, int32_t counter);

int32_t UpdatePlanesSSE2(const uint8_t* frame, const FFaccumulatorPlanes& a, size_t n, uint8_t b,
                         const int16_t* tieTable, int32_t counter);
int32_t UpdatePlanesAVX2(const uint8_t* frame, const FFaccumulatorPlanes& a, size_t n, uint8_t b,
                         const int16_t* tieTable, int32_t counter);

bool HaveSSE2();
bool HaveAVX2();

}  // namespace common::ff::kernels
