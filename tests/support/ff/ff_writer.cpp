#include "tests/support/ff/ff_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"

namespace test_support {

std::string WriteFF(const std::string& folder, const FFShape& shape, const DrawFrame& draw, const std::string& name) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(shape.rows, shape.cols, shape.frames, shape.camera, shape.decimation,
                                  shape.interleave, shape.rate, folder.c_str(), &state);
    std::vector<uint8_t> frame(static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.cols));
    for (int n = 0; n < shape.frames; ++n) {
        draw(n, frame);
        MTPcompression_UChar_Compress(shape.rows, shape.cols, frame.data(), n, &state);
    }
    const int products = MTPcompression_UChar_Products(&state);
    std::string written;
    const int write = MTPcompression_UChar_FileWrite(&state, &written);
    MTPcompression_UChar_MemCleanup(&state);
    if (products != FFproductsMade || write != FFwriteDone) {
        ADD_FAILURE() << "no FF file written in " << folder << " (products " << products << ", write " << write << ")";
        return "";
    }
    if (name.empty()) return folder + written;
    std::filesystem::rename(folder + written, folder + name);
    return folder + name;
}

}  // namespace test_support
