/*
 * Does the pixel arithmetic on FF records for the extract programs. A cue record is re-based by
 * shifting every per-pixel max-frame number modulo 256 and moving its first-frame number the other
 * way. Another camera's block holding a moment is found in a file table together with the
 * following block, and the two are merged in place pixel by pixel. A max-minus-mean image,
 * stretched around its median, is written into a larger sheet. Nothing is kept between calls.
 * Callers must pass records of equal size and a sheet that has room for rows × cols at the given
 * corner.
 */
#include "lib/extract/extract_blocks.h"

#include <algorithm>
#include <array>

using common::ff::FFcompressionState;

namespace extract {

void Rebase(FFcompressionState& record, long firstPointFrame) {
    // For example, a first point at frame 25 gives shift −15. A max frame of 3 becomes ((3 − 15) %
    // 256 + 256) % 256 = 244, and firstFrame grows by 15.
    const long shift = 10 - firstPointFrame;
    const size_t n = static_cast<size_t>(record.rows) * static_cast<size_t>(record.cols);
    for (size_t p = 0; p < n; ++p) {
        record.maxframe[p] = static_cast<uint8_t>(((record.maxframe[p] + shift) % 256 + 256) % 256);
    }
    record.firstFrame += static_cast<int32_t>(firstPointFrame - 10);
}

JoinedPixel JoinPixel(uint8_t maxA, uint8_t frameA, uint8_t maxB, uint8_t frameB, uint8_t joinedMean, int k, int N) {
    // m is the frame just before k, wrapping around, so k = 0 gives m = N − 1.
    const int m = (k + N - 1) % N;
    // For example, with N = 256 and k = 100, A at frame 150 (in range) yields frame 50. B at frame
    // 40, with A at frame 20 (out of range), yields (256 − 100 + 40) % 256 = 196.
    const bool aInRange = frameA >= k, bInRange = frameB <= m;
    if ((aInRange && !bInRange) || (aInRange && bInRange && maxA > maxB)) {
        return {maxA, static_cast<uint8_t>(frameA - k)};
    }
    if ((bInRange && !aInRange) || (aInRange && bInRange && maxB >= maxA)) {
        return {maxB, static_cast<uint8_t>((N - k + frameB) % N)};
    }
    // When neither maximum lies in range, the pixel takes the joined mean and the last frame.
    return {joinedMean, static_cast<uint8_t>(N - 1)};
}

void JoinBlocks(FFcompressionState& a, const FFcompressionState& b, int k) {
    const int N = a.framesPerBlock;
    const size_t n = static_cast<size_t>(a.rows) * static_cast<size_t>(a.cols);
    for (size_t p = 0; p < n; ++p) {
        // The mean is taken before a's planes are overwritten, and it doubles as JoinPixel's
        // fallback maximum.
        const uint8_t mean = static_cast<uint8_t>((a.avepixel[p] + b.avepixel[p]) / 2);
        const JoinedPixel joined = JoinPixel(a.maxpixel[p], a.maxframe[p], b.maxpixel[p], b.maxframe[p], mean, k, N);
        a.avepixel[p] = mean;
        a.stdpixel[p] = static_cast<uint8_t>((a.stdpixel[p] + b.stdpixel[p]) / 2);
        a.maxpixel[p] = joined.maximum;
        a.maxframe[p] = joined.frame;
    }
}

BlockPair FindBlocks(const std::vector<BlockEntry>& table, int32_t camera, double T, double blockDays) {
    BlockPair pair;
    for (size_t k = 0; k < table.size(); ++k) {
        const BlockEntry& e = table[k];
        if (e.camera != camera) continue;
        // The two windows never overlap for one entry. When several entries match, the later one
        // in table order wins.
        if (e.julianDate < T && T <= e.julianDate + blockDays) pair.a = k;
        if (e.julianDate - blockDays < T && T <= e.julianDate) pair.b = k;
    }
    return pair;
}

void PasteDifferenceImage(const uint8_t* maxpixel, const uint8_t* avepixel, int rows, int cols, uint8_t* sheet,
                          int sheetCols, int top, int left) {
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    std::array<long, 256> histogram{};
    // Differences below zero count at level 0.
    for (size_t p = 0; p < n; ++p) ++histogram[maxpixel[p] > avepixel[p] ? maxpixel[p] - avepixel[p] : 0];
    int median = 0;
    long running = 0;
    const long half = static_cast<long>(n / 2);
    for (int level = 0; level < 256; ++level) {
        running += histogram[level];
        // For example, with 100 pixels, half is 50, and the median is the first level whose
        // running count reaches 51.
        if (running > half) {
            median = level;
            break;
        }
    }
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = sheet + static_cast<size_t>(top + r) * static_cast<size_t>(sheetCols) + static_cast<size_t>(left);
        for (int c = 0; c < cols; ++c) {
            const size_t p = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
            const int d = maxpixel[p] > avepixel[p] ? maxpixel[p] - avepixel[p] : 0;
            // For example, with a median of 2, d = 2 gives 24 and d = 90 gives 288, clamped to
            // 255. Any d at least 8 below the median gives 0.
            out[c] = static_cast<uint8_t>(std::clamp((d - median + 8) * 3, 0, 255));
        }
    }
}

}  // namespace extract
