#include "lib/capture/decimation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/text/text_lines.h"

namespace capture {

int DecimateInitialization(int32_t rows, int32_t cols, DecimationRecord* record, std::string* message) {
    record->ndecim = 4;
    if (rows <= 0 || cols <= 0) {
        *message = common::text::Format(
            " ERROR ===>  image %d x %d rows or columns size must be positive integers in DecimateInitialization\n",
            rows, cols);
        return kDecimationBadSize;
    }
    // Eight rows make two output rows: a frame must hold at least one such band and one column group.
    if (rows <= record->ndecim || cols <= record->ndecim || rows < 8) {
        *message = common::text::Format(
            " ERROR ===>  ndecim = %d must be >0 and less than the image dimensions DecimateInitialization\n",
            record->ndecim);
        return kDecimationBadSize;
    }
    record->inRows = rows;
    record->inCols = cols;
    record->outRows = (rows / 8) * 2;
    record->outCols = cols / 4;
    try {
        record->array.assign(static_cast<size_t>(record->outRows) * static_cast<size_t>(record->outCols), 0);
    } catch (const std::bad_alloc&) {
        *message = " ERROR ===>  Memory not allocated for decim->array_ptr in DecimateInitialization\n";
        return kDecimationNoMemory;
    }
    return kDecimationDone;
}

int DecimateNxNviaMeanN(const uint8_t* frame, DecimationRecord* record) {
    // The four largest of each output pixel's 16 samples are kept in four planes (largest
    // first) across the whole output row, so that every step below is one plain loop over the
    // row that the compiler turns into vector code: each sample is inserted into the sorted
    // planes with a max/min exchange per plane. The result equals the insertion into a
    // descending list of four, sample by sample.
    const int32_t cols = record->inCols, outCols = record->outCols;
    std::vector<uint8_t>& scratch = record->scratch;
    scratch.resize(static_cast<size_t>(outCols) * 5);
    uint8_t* t0 = scratch.data();
    uint8_t* t1 = t0 + outCols;
    uint8_t* t2 = t1 + outCols;
    uint8_t* t3 = t2 + outCols;
    uint8_t* x = t3 + outCols;
    uint8_t* out = record->array.data();
    for (int32_t orow = 0; orow < record->outRows; ++orow, out += outCols) {
        // Output row 2m + f takes the rows of field f of the band 8m..8m+7.
        const int32_t first = (orow / 2) * 8 + (orow % 2);
        std::memset(t0, 0, static_cast<size_t>(outCols) * 4);
        for (int r = 0; r < 4; ++r) {
            const uint8_t* row = frame + static_cast<size_t>(first + 2 * r) * static_cast<size_t>(cols);
            for (int c = 0; c < 4; ++c) {
                for (int32_t j = 0; j < outCols; ++j) x[j] = row[4 * j + c];
                for (int32_t j = 0; j < outCols; ++j) {
                    uint8_t v = x[j];
                    uint8_t a = std::max(t0[j], v);
                    v = std::min(t0[j], v);
                    t0[j] = a;
                    a = std::max(t1[j], v);
                    v = std::min(t1[j], v);
                    t1[j] = a;
                    a = std::max(t2[j], v);
                    v = std::min(t2[j], v);
                    t2[j] = a;
                    t3[j] = std::max(t3[j], v);
                }
            }
        }
        for (int32_t j = 0; j < outCols; ++j)
            out[j] = static_cast<uint8_t>((static_cast<unsigned>(t0[j]) + t1[j] + t2[j] + t3[j]) / 4);
    }
    return kDecimationDone;
}

}  // namespace capture
