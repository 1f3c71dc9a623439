// JPEG save and read through libjpeg(-turbo). libjpeg reports errors through a callback that
// must not return; it jumps back to the call here, which then throws a C++ exception outside
// the library's frames.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/kit/image.h"

namespace kit {
namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, and TrapError
// casts that pointer to the whole ErrorTrap to reach the jump buffer and message.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg needs an error_exit that does not return, so this one formats the complaint into the
// trap and long-jumps back to the setjmp in Compress or Decompress.
void TrapError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// A warning (level -1) means damaged data, such as a truncated file: refuse it too.
void TrapWarning(j_common_ptr info, int level) {
    // Levels 0 and above are trace messages; they pass silently, and nothing is printed.
    if (level < 0) TrapError(info);
}

// Closing through the unique_ptr means every throw before the explicit fclose still closes the
// file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The libjpeg part, free of objects with destructors so that the long jump skips nothing.
// Returns an empty string or the library's complaint.
std::string Compress(std::FILE* file, const Image& image, int quality, std::vector<uint8_t>& row) {
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    // setjmp gives 0 on the way in and 1 when TrapError jumps back; the library's memory is then
    // freed and its message becomes the result.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return trap.message;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.Width());
    info.image_height = JDIMENSION(image.Height());
    // Grey8 images are written as one-component greyscale; every other format goes through Pixel
    // as three-component RGB.
    bool grey = image.Format() == PixelFormat::Grey8;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values; the caller has already clamped
    // quality to 1..100.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Each write advances next_scanline by one. The caller sizes `row` at Width()*3 bytes, so it
    // fits either layout; greyscale uses only its first Width() bytes.
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        if (grey) {
            // Reads the Grey8 data as rows exactly Width() bytes apart, so row y starts at byte
            // y*Width().
            std::copy_n(image.Data() + size_t(y) * size_t(image.Width()), image.Width(), row.begin());
        } else {
            for (int x = 0; x < image.Width(); ++x) {
                Colour c = image.Pixel(x, y);
                // Pixel x takes bytes 3x..3x+2; for example, x = 2 fills bytes 6, 7 and 8.
                row[size_t(x) * 3] = c.red;
                row[size_t(x) * 3 + 1] = c.green;
                row[size_t(x) * 3 + 2] = c.blue;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return {};
}

std::string Decompress(std::FILE* file, Image& image) {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    // Reading also refuses negative-level warnings, which Compress leaves to the library's default
    // handling.
    trap.manager.emit_message = TrapWarning;
    JSAMPARRAY buffer = nullptr;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return trap.message;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Asking for RGB output makes greyscale and colour files both arrive as three samples per
    // pixel, so the result is always Rgb32.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = Image(int(info.output_width), int(info.output_height), PixelFormat::Rgb32);
    // The one-row buffer comes from the library's image pool, which finish or destroy frees, so no
    // C++ object has to be destroyed after a long jump.
    buffer = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                       info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
        int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, buffer, 1);
        for (int x = 0; x < image.Width(); ++x) {
            image.SetPixel(x, y, {buffer[0][x * 3], buffer[0][x * 3 + 1], buffer[0][x * 3 + 2]});
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return {};
}

}  // namespace

void SaveJpeg(const Image& image, const std::filesystem::path& path, int quality) {
    if (image.Empty()) throw std::runtime_error("cannot save an empty image as " + path.string());
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot create the JPEG file " + path.string());
    std::vector<uint8_t> row(size_t(image.Width()) * 3);
    // Out-of-range quality is clamped rather than refused: 0 becomes 1 and 150 becomes 100.
    std::string error = Compress(file.get(), image, quality < 1 ? 1 : (quality > 100 ? 100 : quality), row);
    // release() hands the handle over so the File does not close it a second time; the result of
    // fclose is checked because data still buffered is written at close and that can fail.
    bool closed = std::fclose(file.release()) == 0;
    if (!error.empty() || !closed) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // never leave a half-written picture behind
        throw std::runtime_error("cannot write the JPEG file " + path.string() + ": " +
                                 (error.empty() ? std::string("write failed") : error));
    }
}

Image ReadJpeg(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("cannot open the JPEG file " + path.string());
    Image image;
    std::string error = Decompress(file.get(), image);
    // On failure the partly filled image is dropped, and only the exception reaches the caller.
    if (!error.empty()) throw std::runtime_error("bad JPEG file " + path.string() + ": " + error);
    return image;
}

}  // namespace kit
