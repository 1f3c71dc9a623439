/*
 * Builds the whole TIFF header in memory, then writes the header and the pixel rows in one pass; a
 * failed write or close removes the file before ending the program.
 */
#include "common/image/tiff_writer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/image/little_endian.h"
#include "base/fatal.h"

namespace common::image {

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kAscii = 2, kRational = 5;
constexpr uint32_t kRationalOffset = 16;
constexpr uint32_t kPixelOffset = 186;

void Entry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    PutLE16(out, tag);
    PutLE16(out, type);
    PutLE32(out, count);
    PutLE32(out, value);
}

}  // namespace

void TiffFileWriteBytes(const std::string& path, int cols, const uint8_t* image, int rows,
                        int rowStride) {
    // The width and height go into SHORT fields, so they are checked first; at the limit, rows x
    // cols is 65535 x 65535 = 4294836225, which still fits the uint32_t below.
    if (cols < 0 || rows < 0 || cols > 65535 || rows > 65535) {
        os::FatalExit(" Cannot write TIFF file " + path + ": " + std::to_string(cols) + " x " +
                          std::to_string(rows) + " pixels, each side must be 0 to 65535 ",
                      1, 10.0);
    }
    const uint32_t imageBytes = static_cast<uint32_t>(rows) * static_cast<uint32_t>(cols);

    std::vector<uint8_t> head;
    head.reserve(kPixelOffset);
    head.push_back('I');
    head.push_back('I');
    PutLE16(head, 42);
    PutLE32(head, 24);
    PutLE32(head, 0);  // unused since the description became the inline empty string
    PutLE32(head, 0);
    // The rational at offset 16 that both resolution entries point to (kRationalOffset).
    PutLE32(head, 1);  // 1/1
    PutLE32(head, 1);
    // There are 13 entries of 12 bytes each, so 24 + 2 + 156 + 4 = 186, the kPixelOffset that the
    // strip offset entry points to.
    PutLE16(head, 13);
    Entry(head, 256, kShort, 1, static_cast<uint32_t>(cols));
    Entry(head, 257, kShort, 1, static_cast<uint32_t>(rows));
    Entry(head, 258, kShort, 1, 8);
    Entry(head, 259, kShort, 1, 1);
    Entry(head, 262, kShort, 1, 0);
    Entry(head, 270, kAscii, 1, 0);  // "": its one NUL byte stands in the value field
    Entry(head, 273, kLong, 1, kPixelOffset);
    Entry(head, 277, kShort, 1, 1);
    Entry(head, 278, kShort, 1, static_cast<uint32_t>(rows));
    Entry(head, 279, kLong, 1, imageBytes);
    Entry(head, 282, kRational, 1, kRationalOffset);
    Entry(head, 283, kRational, 1, kRationalOffset);
    Entry(head, 296, kShort, 1, 1);
    PutLE32(head, 0);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) os::FatalExit(" Cannot open TIFF file " + path + " for writing ", 1, 10.0);
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    // Rows are written one at a time so that rowStride may exceed cols; the loop stops at the
    // first short write.
    for (int r = 0; ok && r < rows; ++r) {
        const uint8_t* row = image + static_cast<ptrdiff_t>(r) * rowStride;
        ok = std::fwrite(row, 1, static_cast<size_t>(cols), file) == static_cast<size_t>(cols);
    }
    // fclose stands before &&, so it runs even after a failed write and the handle is released
    // before the file is removed.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        os::FatalExit(" Cannot write TIFF file " + path + " ", 1, 10.0);
    }
}

}  // namespace common::image
