#pragma once
// The arithmetic of the mosaic: what a camera stores of its FF plane, which camera paints a sky
// point, the picture's size and its stretch.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/cal/cal_file.h"

namespace ffmosaic {

// One camera of the mosaic.
struct MosaicCamera {
    int32_t camera = 0;
    std::unique_ptr<common::cal::CALrecord> cal = std::make_unique<common::cal::CALrecord>();
    int rows = 0, cols = 0;        // of its own FF file
    std::vector<uint8_t> store;    // rows x cols
    double ra = 0.0, dec = 0.0;    // pointing at its FF file's time, radians
    double cosRadius = 1.0;        // cosine of its widened field radius
};

// The stored plane: P - m + 5 for every byte, m the plane's mean truncated; kept within
// 1 .. 255 (a dark frame's bright pixel no longer wraps to dark).
std::vector<uint8_t> StorePlane(const uint8_t* plane, int rows, int cols);

// The cosine of the angle between two directions (radians).
double CosineDistance(double ra1, double dec1, double ra2, double dec2);

// The value (before the stretch) of the sky point (RA, Dec): 255 - the stored byte of the
// camera whose pointing lies nearest among those whose widened field holds the point and whose
// image holds its pixel; a tie goes to the earlier camera of the list. 255 when none sees it.
uint8_t PaintPoint(std::vector<MosaicCamera>& cameras, double ra, double dec);

// Half away from zero, then truncated, as the picture's pixel and size rounding goes.
long RoundHalfAway(double value);

// Nstd = 2 round(R / delta) + 1.
long MosaicSize(double R, double delta);

// The stretch: the natural log of every non-zero histogram count, summed from value 1 up,
// LUT[v] = 255 (cum[v] / cum[255])^0.4545, LUT[0] = 0. When cum[255] is 0 (no value from 1
// to 255 occurs twice) the table is the identity.
std::array<uint8_t, 256> MosaicStretch(const std::vector<uint8_t>& mosaic);

}  // namespace ffmosaic
