/*
 * Turns an FF file's planes into the 720 x 480 grey frames of clipreel's movies. RebuildFrame
 * makes video frame j, StretchTable maps its values through a log-histogram table, and
 * PlaceInMovieFrame puts the result at the top left of a black frame.
 */
#include "tools/clipreel/movie_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace clipreel {

std::array<uint8_t, 256> StretchTable(const uint8_t* pixels, size_t count) {
    std::array<double, 256> h;
    // Every bin starts at 1, so log10 never sees 0 and an empty bin adds nothing to the running
    // sum.
    h.fill(1.0);
    for (size_t p = 0; p < count; ++p) h[pixels[p]] += 1.0;
    std::array<double, 256> c{};
    c[3] = std::log10(h[3]);
    for (int k = 4; k < 256; ++k) c[k] = c[k - 1] + std::log10(h[k]);
    std::array<uint8_t, 256> table{};
    table[0] = 2;
    table[1] = 4;
    table[2] = 6;
    for (int k = 3; k < 256; ++k) {
        // For 99 pixels all of value 100, h[100] is 100, so c stays 0 below 100 and is 2 from 100
        // up: values under 100 map to 8, and 100 and above map to 242 + 8 = 250.
        table[k] = c[255] > 0.0 ? static_cast<uint8_t>(242.0 / c[255] * c[k] + 8.0) : 8;
    }
    return table;
}

void RebuildFrame(const uint8_t* avepixel, const uint8_t* maxpixel, const uint8_t* maxframe, int rows, int cols,
                  int frames, long j, std::vector<uint8_t>& frame) {
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    frame.assign(avepixel, avepixel + n);
    // A j outside 0 .. frames-1 leaves the mean plane unchanged.
    if (j < 0 || j >= frames) return;
    for (size_t p = 0; p < n; ++p) {
        if (maxframe[p] == j) frame[p] = maxpixel[p];
    }
}

void PlaceInMovieFrame(const std::vector<uint8_t>& frame, int rows, int cols, std::vector<uint8_t>& movie) {
    movie.assign(static_cast<size_t>(kMovieRows) * kMovieCols, 0);
    const int usedRows = std::min(rows, kMovieRows), usedCols = std::min(cols, kMovieCols);
    for (int r = 0; r < usedRows; ++r) {
        std::memcpy(movie.data() + static_cast<size_t>(r) * kMovieCols, frame.data() + static_cast<size_t>(r) * cols,
                    static_cast<size_t>(usedCols));
    }
}

}  // namespace clipreel
