/*
 * Turns each camera's FF plane into a stored byte image and chooses, for a sky point, the camera
 * nearest in pointing whose image holds it. It also sizes and stretches the finished picture.
 * PaintPoint inverts the bytes that StorePlane produced. MosaicSize uses the same half-away
 * rounding as the pixel lookup. MosaicStretch builds its table from the painted picture's
 * histogram.
 */
#include "tools/ffmosaic/mosaic_image.h"

#include <algorithm>
#include <cmath>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"

using common::astro::RADec2Standard;
using common::cal::Standard2Polyxy;

namespace ffmosaic {

std::vector<uint8_t> StorePlane(const uint8_t* plane, int rows, int cols) {
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    double sum = 0.0;
    for (size_t p = 0; p < n; ++p) sum += plane[p];
    // The mean is truncated toward zero; an empty plane gives mean 0 and an empty store.
    const long mean = n > 0 ? static_cast<long>(sum / static_cast<double>(n)) : 0;
    std::vector<uint8_t> store(n);
    // The sum is taken in long, so it goes negative instead of wrapping; with mean 25, 10 gives
    // -10 and clamps to 1, while 41 gives 21.
    for (size_t p = 0; p < n; ++p) store[p] = static_cast<uint8_t>(std::clamp(plane[p] - mean + 5, 1L, 255L));
    return store;
}

double CosineDistance(double ra1, double dec1, double ra2, double dec2) {
    // Spherical law of cosines: 1 for the same direction and falling as the directions part, so a
    // larger value means nearer.
    return std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
}

// The cast truncates toward zero, so adding ±0.5 first rounds halves away: 2.5 gives 3, -2.5 gives
// -3, -2.4 gives -2.
long RoundHalfAway(double value) { return static_cast<long>(value >= 0.0 ? value + 0.5 : value - 0.5); }

uint8_t PaintPoint(std::vector<MosaicCamera>& cameras, double ra, double dec) {
    uint8_t pixel = 255;
    double best = -1.0;
    for (MosaicCamera& camera : cameras) {
        const double cosine = CosineDistance(ra, dec, camera.ra, camera.dec);
        if (cosine < camera.cosRadius) continue;
        double x = 0, y = 0, col = 0, row = 0;
        RADec2Standard(ra, dec, camera.ra, camera.dec, x, y);
        Standard2Polyxy(*camera.cal, x, y, col, row);
        // Drops huge, infinite and NaN plate results (NaN fails every comparison) before they
        // reach the long rounding.
        if (!(std::fabs(col) < 1e9 && std::fabs(row) < 1e9)) continue;
        const long c = RoundHalfAway(col), r = RoundHalfAway(row);
        if (r < 0 || r >= camera.rows || c < 0 || c >= camera.cols || !(cosine > best)) continue;
        best = cosine;
        // With stored bytes of 1..255, as StorePlane gives, a seen point is at most 254, so 255 is
        // left only where no camera paints.
        pixel = static_cast<uint8_t>(255 - camera.store[static_cast<size_t>(r) * static_cast<size_t>(camera.cols) +
                                                        static_cast<size_t>(c)]);
    }
    return pixel;
}

// The side is odd, so the tangent point has its own centre pixel: R/delta = 2.5 rounds to 3, which
// gives 7.
long MosaicSize(double R, double delta) { return 2 * RoundHalfAway(R / delta) + 1; }

std::array<uint8_t, 256> MosaicStretch(const std::vector<uint8_t>& mosaic) {
    std::array<double, 256> h{};
    for (uint8_t v : mosaic) h[v] += 1.0;
    // A count of 1 has log 0, so a value seen only once adds nothing to the sum.
    for (double& count : h)
        if (count > 0.0) count = std::log(count);
    std::array<double, 256> cum{};
    // cum[0] stays 0, so value 0 never enters the sum.
    for (int v = 1; v < 256; ++v) cum[v] = cum[v - 1] + h[v];
    std::array<uint8_t, 256> lut{};
    for (int v = 0; v < 256; ++v) {
        lut[v] = cum[255] > 0.0 ? (v == 0 ? 0 : static_cast<uint8_t>(255.0 * std::pow(cum[v] / cum[255], 0.4545)))
                                : static_cast<uint8_t>(v);
    }
    return lut;
}

}  // namespace ffmosaic
