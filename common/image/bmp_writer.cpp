/*
 * Writes an 8-bit palettized BMP from a row-major, top-row-first byte image. WriteBmp first checks
 * the size and builds the header and palette in memory. It then streams the rows bottom-up, each
 * padded to 4 bytes. The public functions differ only in the palette and in how they handle
 * failure: both BmpFileWriteBytes forms end the program through Fail, while TryBmpFileWriteBytes
 * returns false with the reason. A failed write removes its partial file.
 */
#include "common/image/bmp_writer.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

#include "common/image/little_endian.h"
#include "base/fatal.h"

namespace common::image {

namespace {

// A 14-byte file header, a 40-byte info header and 256 four-byte palette entries: 1078 bytes
// before the pixels.
constexpr uint32_t kPixelOffset = 14 + 40 + 256 * 4;

[[noreturn]] void Fail(const char* what, const std::string& path) {
    os::FatalExit(std::string(" ") + what + " BMP file " + path + " ", 1, 10.0);
}

// Writes the file; false with the failure's words ("Cannot open", ...) in *what when it cannot.
bool WriteBmp(int rows, int cols, const std::string& path, const uint8_t* image,
              const BmpPalette& palette, const char** what) {
    if (rows < 0 || cols < 0) {
        *what = "Cannot write (negative size)";
        return false;
    }
    // Rows are padded to a multiple of 4 bytes, so 641 columns give 644.
    const uint64_t rowBytes = (static_cast<uint64_t>(cols) + 3) / 4 * 4;
    const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(rows);
    // The file-size field is 32 bits, so the image plus the header must fit in it.
    if (imageBytes + kPixelOffset > 0xFFFFFFFFull) {
        *what = "Cannot write (too large)";
        return false;
    }

    std::vector<uint8_t> head;
    head.reserve(kPixelOffset);
    head.push_back('B');
    head.push_back('M');
    PutLE32(head, static_cast<uint32_t>(imageBytes + kPixelOffset));
    PutLE32(head, 0);
    PutLE32(head, kPixelOffset);
    PutLE32(head, 40);
    PutLE32(head, static_cast<uint32_t>(cols));
    // A positive height marks bottom-up rows, which matches the reversed loop below.
    PutLE32(head, static_cast<uint32_t>(rows));
    // Then come 1 plane, 8 bits per pixel, compression 0, the pixel byte count, two zero
    // resolutions, 256 palette colours and 0 important colours.
    PutLE16(head, 1);
    PutLE16(head, 8);
    PutLE32(head, 0);
    PutLE32(head, static_cast<uint32_t>(imageBytes));
    PutLE32(head, 0);
    PutLE32(head, 0);
    PutLE32(head, 256);
    PutLE32(head, 0);
    // Each palette entry is stored as blue, green, red, then a zero byte.
    for (int i = 0; i < 256; ++i) {
        head.push_back(palette.blue[i]);
        head.push_back(palette.green[i]);
        head.push_back(palette.red[i]);
        head.push_back(0);
    }

    // One bottom-up row at a time in place of a whole flipped copy; its memory is still
    // taken before the file is created, so a failure leaves no file behind.
    std::vector<uint8_t> row;
    try {
        row.assign(rowBytes, 0);
    } catch (const std::bad_alloc&) {
        os::FatalExit(" ====> ERROR: Memory for flipped image not allocated in BmpFileWriteBytes ",
                      1, 5.0);
    }

    // The 'e' in the mode is the glibc close-on-exec flag.
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (file == nullptr) {
        *what = "Cannot open";
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    // File rows run from the image's bottom row up. The padding bytes after cols stay zero from
    // the assign, since copy_n writes only cols bytes.
    for (int r = rows - 1; ok && r >= 0; --r) {
        std::copy_n(image + static_cast<size_t>(r) * cols, cols, row.begin());
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        // The error_code form of remove keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        *what = "Cannot write";
        return false;
    }
    return true;
}

}  // namespace

void BmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image) {
    // Identity grey palette: index i shows as grey level i.
    BmpPalette grey;
    for (int i = 0; i < 256; ++i) {
        grey.red[i] = grey.green[i] = grey.blue[i] = static_cast<uint8_t>(i);
    }
    const char* what = "";
    if (!WriteBmp(rows, cols, path, image, grey, &what)) Fail(what, path);
}

void BmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image,
                       const BmpPalette& palette) {
    const char* what = "";
    if (!WriteBmp(rows, cols, path, image, palette, &what)) Fail(what, path);
}

bool TryBmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image,
                          const BmpPalette& palette, std::string* error) {
    const char* what = "";
    if (WriteBmp(rows, cols, path, image, palette, &what)) return true;
    if (error != nullptr) *error = std::string(what) + " BMP file " + path;
    return false;
}

}  // namespace common::image
