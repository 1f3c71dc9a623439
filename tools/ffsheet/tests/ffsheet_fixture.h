#pragma once
// What the ffsheet tests build: small FF files written by the library's compression and writer,
// ffsheet run as a child in a working folder, and its BMP sheets read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "base/listing.h"

namespace ffsheet_test {

namespace fs = std::filesystem;

using Stamp = test_support::FFStamp;
using test_support::FFName;

// Writes an FF file of 8 frames through the library: a dim sky with a gentle gradient and one
// bright dot at (dotRow, dotCol) in frame 3. Returns the bare name.
inline std::string WriteFF(const std::string& folder, int camera, const Stamp& t, int rows, int cols, int dotRow,
                           int dotCol, int decimation = 1) {
    const test_support::FFShape shape{rows, cols, 8, camera, decimation, 1, 25.0};
    const std::string name = FFName(camera, t);
    test_support::WriteFF(
        folder, shape,
        [&](int k, std::vector<uint8_t>& frame) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    frame[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(10 + (r * 3 + c + k) % 40);
            if (k == 3) frame[static_cast<size_t>(dotRow) * cols + dotCol] = 240;
        },
        name);
    return name;
}

// The maxpixel plane of an FF file, as the library reads it.
inline std::vector<uint8_t> MaxPixel(const std::string& path, int& rows, int& cols) {
    common::ff::FFcompressionState state;
    common::ff::MTPcompression_UChar_MemReset(&state);
    EXPECT_EQ(common::ff::MTPcompression_UChar_FileRead(path.c_str(), &state), 0) << path;
    rows = state.rows;
    cols = state.cols;
    std::vector<uint8_t> plane(state.maxpixel, state.maxpixel + static_cast<size_t>(rows) * cols);
    common::ff::MTPcompression_UChar_MemCleanup(&state);
    return plane;
}

struct Bmp {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // top row first
};

// An 8-bit BMP as the library writes it (width a multiple of 4: no row padding).
inline Bmp ReadBmp(const std::string& path) {
    Bmp bmp;
    const std::string bytes = test_support::ReadAll(path);
    if (bytes.size() < 1078) return bmp;
    auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return static_cast<int>(v);
    };
    bmp.width = word(18);
    bmp.height = word(22);
    if (bytes.size() != 1078 + static_cast<size_t>(bmp.width) * bmp.height) return Bmp{};
    bmp.pixels.resize(bytes.size() - 1078);
    for (int r = 0; r < bmp.height; ++r)
        std::memcpy(bmp.pixels.data() + static_cast<size_t>(r) * bmp.width,
                    bytes.data() + 1078 + static_cast<size_t>(bmp.height - 1 - r) * bmp.width, bmp.width);
    return bmp;
}

// The names of the folder's files that match the mask, in listing order.
inline std::vector<std::string> FileNames(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    for (const os::FolderEntry& entry : os::ListFolder(folder, mask, os::ListWhat::Files)) names.push_back(entry.name);
    return names;
}

inline std::string Program(const char* name) { return std::string(ORVI_BIN_DIR) + "/" + name; }

// ffsheet with the arguments, run in the working folder, pauses sped up. Without an input file
// nobody can answer (no display, stdin /dev/null); with one, its lines answer at the console.
inline test_support::ChildResult RunFfsheet(const std::string& workingFolder, const std::vector<std::string>& args,
                                               const std::string& inputFile = "") {
    std::vector<std::string> argv{"/usr/bin/env", "-C", workingFolder, Program("ffsheet")};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::ChildOptions options;
    options.env["ORVI_CLOCK_SPEED"] = "1000";
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    if (inputFile.empty()) options.env["QT_QPA_PLATFORM"] = "offscreen";
    else options.env["QT_QPA_PLATFORM"] = std::nullopt;
    options.inputFile = inputFile;
    return test_support::RunChild(argv, options);
}

}  // namespace ffsheet_test
