#pragma once
// The image side of a calibration: the working images of an FF file's average plane, the
// background, the found stars with their centroids and shape values, and the display stretch.
#include <cstdint>
#include <vector>

#include "lib/calibration/cal_context.h"

namespace calibration {

// Refuses images the working buffers cannot hold (more than 1216 rows or 1936 cols, an odd
// size, fewer than 32 rows or cols) with the error banner and the calibration fatal exit;
// otherwise sets the context's size, centre and half sizes.
void Check_Image_Size(CalContext& ctx, int rows, int cols);
// The messages of Check_Image_Size for a size (empty when it is accepted), for tests.
std::vector<std::string> ImageSizeProblems(int rows, int cols);

// Loads the FF average plane (rows x cols bytes) into the star image.
void LoadStarImage(CalContext& ctx, const uint8_t* avepixel);

// background := for every pixel whose 15 x 15 window lies inside the image, the integer mean of
// the window's sorted values of ranks 56 to 168; the border pixels copy the nearest computed one.
void Median_Filter_Sort(CalContext& ctx);
// The same on a bare image (rows x cols, row stride `stride`), for tests and benchmarks.
void MedianFilterImage(const uint16_t* image, uint16_t* background, int rows, int cols, int stride);

// out := image - background where positive, else 0, over rows x cols (stride kMaxCols).
void SubtractBackground(CalContext& ctx, std::vector<uint16_t>& out, const std::vector<uint16_t>& background,
                        const std::vector<uint16_t>& image);

// The star search: fills the found-star table (from slot 0) and its count.
void Find_Stars_Centroids(CalContext& ctx);
// Whether a star found with its centroid at (row, col) may have had its centroid window cut by
// the edge the search keeps clear: a star centred in that edge is found by its inner flank, its
// centroid pulled pixels towards the middle of the image.
bool CentroidWindowCutByTheEdge(const CalContext& ctx, double row, double col);
// The same for an image of rows x cols pixels.
bool CentroidWindowCutByTheEdge(int rows, int cols, double row, double col);

// index[0..n-1] sorted ascending by the values (the station's heap sort, its tie order).
void Sort_Pixel_Index(const uint16_t* values, int n, std::vector<int>& index);

// Cumulative-log histogram equalisation of the display image, in place.
void Display_Stretch(CalContext& ctx);

// Everything of an FF file's image side: star image, background, subtraction and stretch.
void PrepareStarImage(CalContext& ctx, const uint8_t* avepixel);

}  // namespace calibration
