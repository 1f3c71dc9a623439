#pragma once
// Decimation of a video frame by 4 in each direction, keeping the two video fields apart and
// favouring bright pixels, for the quarter-size streams that run beside the full-size ones (a
// faint meteor in a noisy frame survives a mean of its brightest samples better than a plain
// mean).
//
// Output row 2m is made from the input rows 8m, 8m+2, 8m+4, 8m+6 (the even field), output row
// 2m+1 from 8m+1, 8m+3, 8m+5, 8m+7 (the odd field); output column j from the input columns
// 4j..4j+3. Of these 16 samples the 4 largest are kept and the output byte is their sum divided
// by 4, truncated. The output has (rows / 8) x 2 rows and cols / 4 columns, row after row; for
// every frame size of the 812 grabbers that is exactly rows / 4 by cols / 4.
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct DecimationRecord {
    int32_t ndecim = 4;
    int32_t inRows = 0, inCols = 0;
    int32_t outRows = 0, outCols = 0;
    std::vector<uint8_t> array;    // outRows x outCols bytes
    std::vector<uint8_t> scratch;  // the decimation's work planes (kept between calls)
};

// Result codes of the set-up and of a decimation.
constexpr int kDecimationDone = 0;
constexpr int kDecimationBadSize = 11;     // a size not positive, or not larger than the factor
constexpr int kDecimationNoMemory = 12;    // the output array cannot be allocated
constexpr int kDecimationNoScratch = 14;   // the decimation's scratch list cannot be allocated

// Sets the record up for frames of rows x cols bytes: kDecimationDone, or the code of what is
// wrong (with its console line in *message).
int DecimateInitialization(int32_t rows, int32_t cols, DecimationRecord* record, std::string* message);

// Decimates one frame (inRows x inCols bytes) into record->array.
int DecimateNxNviaMeanN(const uint8_t* frame, DecimationRecord* record);

}  // namespace capture
