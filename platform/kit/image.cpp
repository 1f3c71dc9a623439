/*
 * Keeps an image as one row-major byte vector, either one grey byte or one packed 32-bit word per
 * pixel, and converts between that layout and Colour on each read and write.
 */
#include "platform/kit/image.h"

#include <cstring>

namespace kit {
namespace {

// Alpha is always 0xFF, matching the opaque black the constructor writes.
uint32_t Pack(Colour c) {
    return 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue);
}

}  // namespace

// Negative sizes are clamped to 0, giving an empty image with no bytes.
Image::Image(int width, int height, PixelFormat format)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format) {
    bytes_.assign(size_t(width_) * size_t(height_) * size_t(BytesPerPixel()), 0);
    if (format_ == PixelFormat::Rgb32) {
        auto* p = reinterpret_cast<uint32_t*>(bytes_.data());
        for (size_t i = 0; i < size_t(width_) * size_t(height_); ++i) p[i] = 0xFF000000u;
    }
}

Image Image::FromGrey(const uint8_t* pixels, int width, int height) {
    Image image(width, height, PixelFormat::Grey8);
    if (!image.bytes_.empty()) std::memcpy(image.bytes_.data(), pixels, image.bytes_.size());
    return image;
}

void Image::FillFromGrey(const uint8_t* pixels, int width, int height) {
    // A size change rebuilds the image in its own format, which reallocates and blackens it before
    // the refill.
    if (width != width_ || height != height_) *this = Image(width, height, format_);
    size_t count = size_t(width_) * size_t(height_);
    if (format_ == PixelFormat::Grey8) {
        if (count) std::memcpy(bytes_.data(), pixels, count);
        return;
    }
    auto* p = reinterpret_cast<uint32_t*>(bytes_.data());
    for (size_t i = 0; i < count; ++i) p[i] = Pack({pixels[i], pixels[i], pixels[i]});
}

Colour Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (format_ == PixelFormat::Grey8) return {bytes_[i], bytes_[i], bytes_[i]};
    // Words are read in native order, the same order in which Pack's values were stored.
    uint32_t v = reinterpret_cast<const uint32_t*>(bytes_.data())[i];
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

void Image::SetPixel(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (format_ == PixelFormat::Grey8) {
        // The mean of the three channels, truncated: (255, 0, 0) stores 85.
        bytes_[i] = uint8_t((colour.red + colour.green + colour.blue) / 3);
    } else {
        reinterpret_cast<uint32_t*>(bytes_.data())[i] = Pack(colour);
    }
}

}  // namespace kit
