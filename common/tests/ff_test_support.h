#pragma once
// Helpers of the FF tests: crafted FF files, fatal exits checked as exits (the fatal routine
// prints on stdout; the death test reads stderr).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "tests/support/temp_folder.h"

#define EXPECT_FATAL(statement, code, pattern)                  \
    EXPECT_EXIT(                                                \
        {                                                       \
            setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);           \
            dup2(2, 1);                                         \
            statement;                                          \
        },                                                      \
        testing::ExitedWithCode(code), pattern)

namespace fftest {

// Little-endian words followed by filler bytes (pixel value = index & 0xFF, maxframe plane
// included, so keep frames above 255 out of files that must read back).
inline void WriteWords(const std::string& path, const std::vector<int32_t>& words, int64_t planeBytes,
                       uint8_t fill = 7) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int32_t w : words) {
        auto u = static_cast<uint32_t>(w);
        char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                         static_cast<char>(u >> 24)};
        out.write(bytes, 4);
    }
    std::vector<char> body(static_cast<size_t>(planeBytes), static_cast<char>(fill));
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

// The nine header words of the written form.
inline std::vector<int32_t> Header(int32_t rows, int32_t cols, int32_t frames = 256, int32_t firstFrame = 12544,
                                   int32_t camera = 123, int32_t decimation = 1, int32_t interleave = 0,
                                   int32_t rateWord = 25000, int32_t version = -1) {
    return {version, rows, cols, frames, firstFrame, camera, decimation, interleave, rateWord};
}

constexpr const char* kName = "FF_000123_20181022_031505_123_0012544.bin";
constexpr const char* kBadName = "FF_000123_20181022_031505_123_0012544.bad";

}  // namespace fftest
