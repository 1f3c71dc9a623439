/*
 * Writes test FF files through the capture's compression routines, called in the order they need:
 * reset, setup with the shape, one compress per frame the caller draws, products, file write and
 * cleanup. FFName builds a file name in the same pattern from a camera, a time stamp and a first
 * frame number.
 */
#include "tests/support/ff/ff_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsMade;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

namespace test_support {

// Camera 101 with first frame 256 gives "FF_000101_<date>_<time>_<ms>_0000256.bin", each field
// zero-padded to the widths in the format.
std::string FFName(int camera, const FFStamp& t, int firstFrame) {
    char name[64];
    std::snprintf(name, sizeof name, "FF_%06d_%04d%02d%02d_%02d%02d%02d_%03d_%07d.bin", camera, t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond, firstFrame);
    return name;
}

std::string WriteFF(const std::string& folder, const FFShape& shape, const DrawFrame& draw, const std::string& name) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(shape.rows, shape.cols, shape.frames, shape.camera, shape.decimation,
                                  shape.interleave, shape.rate, folder.c_str(), &state);
    // One buffer is reused for every frame, so each draw call sees what the previous one left.
    std::vector<uint8_t> frame(static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.cols));
    for (int n = 0; n < shape.frames; ++n) {
        draw(n, frame);
        MTPcompression_UChar_Compress(shape.rows, shape.cols, frame.data(), n, &state);
    }
    const int products = MTPcompression_UChar_Products(&state);
    std::string written;
    const int write = MTPcompression_UChar_FileWrite(&state, &written);
    // Cleanup runs before the result check, so the state is released on failure too.
    MTPcompression_UChar_MemCleanup(&state);
    if (products != FFproductsMade || write != FFwriteDone) {
        ADD_FAILURE() << "no FF file written in " << folder << " (products " << products << ", write " << write << ")";
        return "";
    }
    // The compression's own name is appended directly, so the folder must end in '/'.
    if (name.empty()) return folder + written;
    std::filesystem::rename(folder + written, folder + name);
    return folder + name;
}

}  // namespace test_support
