#pragma once
// The FF arithmetic of the extracts: the cue camera's file re-based so that its track starts at
// frame 10, another camera's two blocks joined into one block that starts at the moment, the
// search for those blocks, and the max-minus-mean image of a file pasted into a sheet.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"

namespace extract {

// One FF file of the other cameras' folder.
struct BlockEntry {
    std::string path;
    std::string name;
    int32_t camera = 0;
    double julianDate = 0.0;  // of the file's first frame, from its name
};

// Re-bases a record read from the cue camera's file so that the frame of the track's first
// point (its integer part) becomes frame 10: maxframe v -> (v + 10 - first + 256) mod 256,
// first frame number + (first - 10).
void Rebase(common::ff::FFcompressionState& record, long firstPointFrame);

// One pixel of two joined blocks A (holding the moment, at frame k of it) and B (the next).
struct JoinedPixel {
    uint8_t maximum, frame;
};
// The rule: A's maximum when its frame is k or later and B's is after m (or both in range and
// A's larger), as frame A - k; B's when its frame is m or earlier and A's before k (or both in
// range and B's not smaller), as frame (N - k + B) mod N; otherwise the joined mean at N - 1.
// m = (k + N - 1) mod N.
JoinedPixel JoinPixel(uint8_t maxA, uint8_t frameA, uint8_t maxB, uint8_t frameB, uint8_t joinedMean, int k, int N);

// Joins B into A in place (both of the same size): mean and sigma planes the integer means,
// maxima by JoinPixel.
void JoinBlocks(common::ff::FFcompressionState& a, const common::ff::FFcompressionState& b, int k);

// The camera's block holding the moment T (the last file with S < T <= S + D) and the next one
// (the last with S - D < T <= S); indices into the table.
struct BlockPair {
    std::optional<size_t> a, b;
};
BlockPair FindBlocks(const std::vector<BlockEntry>& table, int32_t camera, double T, double blockDays);

// The max-minus-mean image of a file (rows x cols) into the sheet at (top, left): d = max(maxpixel
// - avepixel, 0), m its median (the first level at which the running count exceeds half the
// pixels), each pixel (d - m + 8) x 3 limited to 0..255.
void PasteDifferenceImage(const uint8_t* maxpixel, const uint8_t* avepixel, int rows, int cols, uint8_t* sheet,
                          int sheetCols, int top, int left);

}  // namespace extract
