#pragma once
// The frames of clipreel's movies: a video frame rebuilt from an FF file, its contrast stretch,
// and its place in the 720 x 480 movie frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace clipreel {

constexpr int kMovieRows = 480, kMovieCols = 720;

// The stretch of one frame: a histogram that starts at 1 in every bin, c[3] = log10 h[3],
// c[k] = c[k-1] + log10 h[k]; 0, 1, 2 map to 2, 4, 6 and k >= 3 to trunc(242 c[k] / c[255] + 8).
// A frame with no value above 2 has c[255] = 0: its values k >= 3 (absent anyway) map to 8.
std::array<uint8_t, 256> StretchTable(const uint8_t* pixels, size_t count);

// Frame j of an FF file (planes of rows x cols): the mean plane, and where the maximum of a
// pixel fell in frame j (0 <= j < frames), its maximum.
void RebuildFrame(const uint8_t* avepixel, const uint8_t* maxpixel, const uint8_t* maxframe, int rows, int cols,
                  int frames, long j, std::vector<uint8_t>& frame);

// Copies a frame into the black movie frame at the top left; larger frames are cropped to
// 720 x 480.
void PlaceInMovieFrame(const std::vector<uint8_t>& frame, int rows, int cols, std::vector<uint8_t>& movie);

}  // namespace clipreel
