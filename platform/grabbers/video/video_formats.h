#pragma once
// What the lines of DonglesConfig.txt mean to a V4L2 device, fixed in one place:
//
//   line                     on V4L2
//   ideal frame rate         VIDIOC_S_PARM, time per frame 1 / rate (a device without rate
//                            control keeps its own)
//   rows, cols               VIDIOC_S_FMT width = cols, height = rows; the size the driver gives
//                            back is the device's size (the program then checks it)
//   connection type          the V4L2 input index (VIDIOC_S_INPUT): 0 the first input, 1 the
//                            second, ... (on most dongles 0 is composite, 1 S-video)
//   video format             the analogue standard by the index of the table below
//                            (VIDIOC_S_STD); a device without analogue standards (a webcam)
//                            takes any index of the table
//   red/blue swap flag       above 0: a pixel's bytes are red, green, blue instead of blue, green,
//                            red (and the programs shift their frame buffer by 2 bytes, as the
//                            station's settings have always meant)
//   vertical flip flag       above 0: the picture upright, its top row first; 0 or less: the rows
//                            bottom row first
//   device line brightness,  percent of the control's range (V4L2_CID_BRIGHTNESS,
//   contrast                 V4L2_CID_CONTRAST: min + percent x (max - min) / 100)
//
// The grey level. Dongles deliver YUV with luma in the limited range 16..235. The programs take
// the middle (green) byte of every pixel, and the kit converts YUV to RGB with the studio-range
// rule, so a grey camera's level is 255 x (Y - 16) / 219, rounded and held to 0..255: black 16
// reads 0, white 235 reads 255, levels below 16 and above 235 clip. Devices that deliver 8-bit
// grey (full range) give their level as it is.
#include <cstdint>

namespace grabbers::video {

// Video format indices of DonglesConfig.txt line 6 and the standard each names.
struct VideoFormatEntry {
    int index;
    const char* name;
    uint64_t v4l2Standard;  // a v4l2_std_id
};

// The table: 0 NTSC-M, 1 PAL-B, 2 PAL-D, 3 PAL-G, 4 PAL-H, 5 PAL-I, 6 PAL-M, 7 PAL-N, 8 PAL-Nc,
// 9 SECAM-B, 10 SECAM-D, 11 SECAM-G, 12 SECAM-H, 13 SECAM-K, 14 SECAM-K1, 15 SECAM-L,
// 16 NTSC-M-JP, 17 NTSC-443. Null for an index outside it.
const VideoFormatEntry* FindVideoFormat(int index);
// Lines of 525 (NTSC-like, 30 frames per second) rather than 625 (25 per second).
bool Is525LineFormat(int index);

// The grey level of a limited-range luma value (above).
uint8_t LimitedRangeGrey(int luma);

// Studio-range YUV to one pixel's blue, green and red (BT.601).
void YuvToBgr(int y, int u, int v, uint8_t* bgr);

// Copies a top-down 3-byte-per-pixel picture into dst with the kit's two switches (video_kit.h).
void CopyPixels(const uint8_t* bgrTopDown, int width, int height, uint8_t* dst, bool swapRedBlue, bool flipImage);

}  // namespace grabbers::video
