/*
 * Reads, for the latest-detections window, the one plane that sits at the FF header's
 * planesOffset. The buffer is kept between calls and reused.
 */
#include "capture/grab2255/latest_detection.h"

#include <cstdio>
#include <memory>

#include "common/ff/ff_file.h"
#include "common/ff/ff_header.h"

using common::ff::MTPcompression_UChar_FileValidity;

namespace grab2255 {

bool LatestDetection::Read(const std::string& path, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return false;
    // The file must pass the validity check and have a header matching the frame size; otherwise
    // false is returned and the file is left as it is.
    if (MTPcompression_UChar_FileValidity(path.c_str()) != 0) return false;
    common::ff::FFheader header;
    if (!common::ff::ReadFFHeader(path, header) || header.rows != rows || header.cols != cols) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    // For 480 x 640 this is 307200 bytes; the buffer is resized only when the frame size changes.
    if (maxpixel_.size() != size) maxpixel_.resize(size);
    // On a failed seek or short read the buffer may hold partial data; the false return keeps it
    // from being pasted.
    return std::fseek(file.get(), static_cast<long>(header.planesOffset), SEEK_SET) == 0 &&
           std::fread(maxpixel_.data(), 1, size, file.get()) == size;
}

}  // namespace grab2255
