/*
 * Maintains a mosaic in which each channel's frame, sampled at every fourth row and column, fills
 * its own tile. Each update rewrites one tile, then redraws the black grid and the selected tile's
 * white frame over the whole image. For example, 480 x 640 frames in the two-by-four layout give
 * 120 x 160 tiles and a 480 x 320 mosaic, with channel 5 at top 240, left 160.
 */
#include "capture/mosaic_tiles.h"

#include <cstddef>

namespace capture {

MosaicLayout TwoByFourMosaic(int frameRows, int frameCols) { return {2, 4, frameRows, frameCols}; }

MosaicLayout FourByFourMosaic(int frameRows, int frameCols) { return {4, 4, frameRows, frameCols}; }

void UpdateMosaicTile(const MosaicLayout& layout, int channel, const uint8_t* frame, int selected,
                      std::vector<uint8_t>* mosaic) {
    const int tileRows = layout.TileRows(), tileCols = layout.TileCols();
    const int cols = layout.Cols(), rows = layout.Rows();
    const int tiles = layout.tilesAcross * layout.tilesDown;
    // At an unchanged size, other channels' tiles keep their last content.
    mosaic->resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    // Frames smaller than four rows or columns give empty tiles, so nothing is drawn.
    if (tileRows <= 0 || tileCols <= 0) return;
    uint8_t* m = mosaic->data();
    auto at = [&](int r, int c) -> uint8_t& { return m[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + c]; };
    if (channel >= 0 && channel < tiles && frame != nullptr) {
        const int top = (channel / layout.tilesAcross) * tileRows, left = (channel % layout.tilesAcross) * tileCols;
        for (int i = 0; i < tileRows; ++i) {
            const uint8_t* src = frame + static_cast<std::size_t>(4 * i) * static_cast<std::size_t>(layout.frameCols);
            for (int j = 0; j < tileCols; ++j) at(top + i, left + j) = src[4 * j];
        }
    }
    // The black grid: first and last row of every tile row, first and last column of every tile column.
    for (int t = 0; t < layout.tilesDown; ++t)
        for (int c = 0; c < cols; ++c) at(t * tileRows, c) = at(t * tileRows + tileRows - 1, c) = 0;
    for (int t = 0; t < layout.tilesAcross; ++t)
        for (int r = 0; r < rows; ++r) at(r, t * tileCols) = at(r, t * tileCols + tileCols - 1) = 0;
    // A selection outside the tiles draws no white frame.
    if (selected < 0 || selected >= tiles) return;
    const int top = (selected / layout.tilesAcross) * tileRows, left = (selected % layout.tilesAcross) * tileCols;
    for (int c = left; c < left + tileCols; ++c) at(top, c) = at(top + tileRows - 1, c) = 255;
    for (int r = top; r < top + tileRows; ++r) at(r, left) = at(r, left + tileCols - 1) = 255;
}

}  // namespace capture
