/*
 * Sets up the context's image buffers, copies the averaged 8-bit frame into the star image, and
 * derives a display image. The display image is the background-subtracted star image, equalised
 * through a cumulative log histogram. PrepareStarImage fixes the order: load, median background,
 * subtract, copy, stretch.
 */
#include <cmath>

#include "lib/calibration/star_finding.h"

using common::cal::CALrecord;

namespace calibration {

CalContext::CalContext()
    : star(static_cast<size_t>(kMaxRows) * kMaxCols, 0),
      background(star.size(), 0),
      subtracted(star.size(), 0),
      starCopy(star.size(), 0),
      backgroundCopy(star.size(), 0),
      display(star.size(), 0),
      found(kMaxFoundStars),
      catalog(kMaxCatalogStars),
      pairs(kMaxPairs),
      fit(std::make_unique<CALrecord>()) {
    coneLowest.fill(100);
    coneHighest.fill(-100);
}

void LoadStarImage(CalContext& ctx, const uint8_t* avepixel) {
    // Zeroing first leaves every pixel outside rows x cols at 0. The input is packed with stride
    // cols, the buffers with stride kMaxCols.
    std::fill(ctx.star.begin(), ctx.star.end(), 0);
    for (int r = 0; r < ctx.rows; ++r)
        for (int c = 0; c < ctx.cols; ++c)
            ctx.star[CalContext::At(r, c)] = avepixel[static_cast<size_t>(r) * ctx.cols + c];
}

void Display_Stretch(CalContext& ctx) {
    double h[256];
    // Each bin starts at 1, so log10 is never taken of zero and an empty bin adds nothing.
    for (double& v : h) v = 1.0;
    for (int r = 0; r < ctx.rows; ++r)
        for (int c = 0; c < ctx.cols; ++c) h[ctx.display[CalContext::At(r, c)] & 0xFF] += 1.0;
    double C[256] = {};
    double running = 0.0;
    // Values 0 and 1 are left out, so both map to 0.
    for (int v = 2; v < 256; ++v) {
        running += std::log10(h[v]);
        C[v] = running;
    }
    int table[256] = {};
    // Scales so that 255 maps to 255. If no pixel is above 1, C[255] is 0 and the whole table
    // stays 0.
    if (C[255] > 0.0) {
        double f = 255.0 / C[255];
        for (int v = 2; v < 256; ++v) table[v] = static_cast<int>(f * C[v]);
    }
    for (int r = 0; r < ctx.rows; ++r)
        for (int c = 0; c < ctx.cols; ++c) {
            uint16_t& px = ctx.display[CalContext::At(r, c)];
            px = static_cast<uint16_t>(table[px & 0xFF]);
        }
}

void PrepareStarImage(CalContext& ctx, const uint8_t* avepixel) {
    LoadStarImage(ctx, avepixel);
    Median_Filter_Sort(ctx);
    SubtractBackground(ctx, ctx.subtracted, ctx.background, ctx.star);
    ctx.display = ctx.subtracted;
    Display_Stretch(ctx);
}

}  // namespace calibration
