#pragma once
// Images of the window kit: 8-bit grey or 32-bit colour, held in memory without Qt, so that a
// program fills them from its planes, draws them into windows, takes them back from windows
// (Window::StoreImage) and saves them as JPEG files.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/kit/colour.h"

namespace kit {

enum class PixelFormat {
    Grey8,  // one byte per pixel
    Rgb32,  // 0xFFRRGGBB per pixel
};

class Image {
public:
    Image() = default;
    // A black image of the given size.
    Image(int width, int height, PixelFormat format = PixelFormat::Rgb32);

    // An 8-bit image holding a copy of width x height grey bytes, rows top first.
    static Image FromGrey(const uint8_t* pixels, int width, int height);

    // Refills the image from width x height grey bytes, resizing it when needed. A 32-bit image
    // gets each grey value in its three colour channels; an 8-bit one takes the bytes as they are.
    void FillFromGrey(const uint8_t* pixels, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // The colour at (x, y); an 8-bit pixel reads as grey. Outside the image: black.
    Colour Pixel(int x, int y) const;
    // Sets (x, y); an 8-bit image keeps the colour's mean. Outside the image: ignored.
    void SetPixel(int x, int y, Colour colour);

    // Raw rows, top first, no padding: width bytes (Grey8) or width x 4 bytes (Rgb32) per row.
    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }
    int BytesPerPixel() const { return format_ == PixelFormat::Grey8 ? 1 : 4; }

private:
    int width_ = 0, height_ = 0;
    PixelFormat format_ = PixelFormat::Rgb32;
    std::vector<uint8_t> bytes_;
};

// Writes the image as a baseline JPEG through libjpeg: three RGB components for a 32-bit image,
// one grey component for an 8-bit one, the library's defaults with the given quality (1..100).
// Throws std::runtime_error naming the file when it cannot be written.
void SaveJpeg(const Image& image, const std::filesystem::path& path, int quality = 100);

// Reads a JPEG file into a 32-bit image (grey files too). Throws std::runtime_error naming the
// file and the decoder's complaint for a missing, truncated or malformed file.
Image ReadJpeg(const std::filesystem::path& path);

}  // namespace kit
