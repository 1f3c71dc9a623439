#include "capture/grab2255/latest_detection.h"

#include <cstdio>

#include "common/ff_file.h"

namespace grab2255 {
namespace {

int32_t Word(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

bool LatestDetection::Read(const std::string& path, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return false;
    if (MTPcompression_UChar_FileValidity(path.c_str()) != 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t header[12];
    bool ok = std::fread(header, 1, sizeof header, f) == sizeof header;
    // The current form starts with its version (-1 or 0), the older one with its rows.
    long offset = 0;
    int32_t fileRows = 0, fileCols = 0;
    if (ok) {
        int32_t first = Word(header);
        if (first > 0) {
            fileRows = first, fileCols = Word(header + 4), offset = 20;
        } else {
            fileRows = Word(header + 4), fileCols = Word(header + 8), offset = 36;
        }
        ok = fileRows == rows && fileCols == cols;
    }
    const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (ok) {
        if (maxpixel_.size() != size) maxpixel_.resize(size);
        ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fread(maxpixel_.data(), 1, size, f) == size;
    }
    std::fclose(f);
    return ok;
}

}  // namespace grab2255
