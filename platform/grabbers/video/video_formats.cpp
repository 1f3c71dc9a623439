/*
 * Holds the format table and the pixel rules of video_formats.h: lookup by index, the 525-line
 * test, the limited-range grey level and YUV conversion, and the copy with the swap and flip
 * switches.
 */
#include "platform/grabbers/video/video_formats.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grabbers::video {
namespace {

// Each index equals its position (0..17), but FindVideoFormat compares the index field, so the
// order of entries does not matter.
const VideoFormatEntry kFormats[] = {
    {0, "NTSC-M", V4L2_STD_NTSC_M},       {1, "PAL-B", V4L2_STD_PAL_B},       {2, "PAL-D", V4L2_STD_PAL_D},
    {3, "PAL-G", V4L2_STD_PAL_G},         {4, "PAL-H", V4L2_STD_PAL_H},       {5, "PAL-I", V4L2_STD_PAL_I},
    {6, "PAL-M", V4L2_STD_PAL_M},         {7, "PAL-N", V4L2_STD_PAL_N},       {8, "PAL-Nc", V4L2_STD_PAL_Nc},
    {9, "SECAM-B", V4L2_STD_SECAM_B},     {10, "SECAM-D", V4L2_STD_SECAM_D},  {11, "SECAM-G", V4L2_STD_SECAM_G},
    {12, "SECAM-H", V4L2_STD_SECAM_H},    {13, "SECAM-K", V4L2_STD_SECAM_K},  {14, "SECAM-K1", V4L2_STD_SECAM_K1},
    {15, "SECAM-L", V4L2_STD_SECAM_L},    {16, "NTSC-M-JP", V4L2_STD_NTSC_M_JP},
    {17, "NTSC-443", V4L2_STD_NTSC_443},
};

uint8_t Clip(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

const VideoFormatEntry* FindVideoFormat(int index) {
    for (const auto& f : kFormats)
        if (f.index == index) return &f;
    return nullptr;
}

// These are NTSC-M, PAL-M, NTSC-M-JP and NTSC-443; every other index, including any outside the
// table, counts as 625 lines.
bool Is525LineFormat(int index) { return index == 0 || index == 6 || index == 16 || index == 17; }

uint8_t LimitedRangeGrey(int luma) { return Clip(255.0 * (luma - 16) / 219.0); }

void YuvToBgr(int y, int u, int v, uint8_t* bgr) {
    double c = 255.0 * (y - 16) / 219.0;
    // Chroma is centred on 128 and stretched from its 224-wide limited range; u = v = 128 gives d
    // = e = 0, so all three bytes equal the grey level c.
    double d = (u - 128) * 255.0 / 224.0, e = (v - 128) * 255.0 / 224.0;
    bgr[0] = Clip(c + 1.772 * d);
    bgr[1] = Clip(c - 0.344136 * d - 0.714136 * e);
    bgr[2] = Clip(c + 1.402 * e);
}

void CopyPixels(const uint8_t* src, int width, int height, uint8_t* dst, bool swapRedBlue, bool flipImage) {
    const size_t row = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        // The source is top-down; flipImage keeps the row order, otherwise row r comes from row
        // height - 1 - r.
        const uint8_t* in = src + static_cast<size_t>(flipImage ? r : height - 1 - r) * row;
        uint8_t* out = dst + static_cast<size_t>(r) * row;
        if (!swapRedBlue) {
            // memcpy requires src and dst to be separate buffers.
            std::memcpy(out, in, row);
            continue;
        }
        for (int c = 0; c < width; ++c) {
            out[3 * c] = in[3 * c + 2];
            out[3 * c + 1] = in[3 * c + 1];
            out[3 * c + 2] = in[3 * c];
        }
    }
}

}  // namespace grabbers::video
