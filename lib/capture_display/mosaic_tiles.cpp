/*
 * Builds the three mosaic layouts and pastes one sub-sampled camera frame into its tile. It then
 * redraws the black grid and the selected tile's border over the whole mosaic.
 */
#include "lib/capture_display/mosaic_tiles.h"

#include <cstddef>

namespace capture {

// Fields in order are frame size, step, across, down and selection level; 480x640 frames give
// 120x160 tiles and a 480x320 mosaic.
MosaicLayout EightTileMosaic(int frameRows, int frameCols) { return {frameRows, frameCols, 4, 2, 4, 255}; }

MosaicLayout SixteenTileMosaic(int frameRows, int frameCols) { return {frameRows, frameCols, 4, 4, 4, 255}; }

MosaicLayout FourTileMosaic(int frameRows, int frameCols) { return {frameRows, frameCols, 2, 2, 2, 180}; }

void UpdateMosaicTile(const MosaicLayout& m, int tile, const uint8_t* frame, int selected, uint8_t* mosaic) {
    const int tr = m.TileRows(), tc = m.TileCols(), width = m.Cols(), height = m.Rows();
    // A frame smaller than step gives empty tiles, and the grid would then index row or column -1.
    if (tr <= 0 || tc <= 0) return;
    auto at = [&](int row, int col) -> uint8_t& { return mosaic[static_cast<size_t>(row) * width + col]; };
    if (tile >= 0 && tile < m.across * m.down && frame != nullptr) {
        const int top = (tile / m.across) * tr, left = (tile % m.across) * tc;
        for (int i = 0; i < tr; ++i)
            for (int j = 0; j < tc; ++j)
                at(top + i, left + j) = frame[static_cast<size_t>(m.step * i) * m.frameCols + m.step * j];
    }
    // The grid comes after the copy so the frame pixels on tile edges are overwritten; it is
    // redrawn over every tile on each call.
    for (int t = 0; t < m.down; ++t)
        for (int col = 0; col < width; ++col) at(t * tr, col) = at(t * tr + tr - 1, col) = 0;
    for (int t = 0; t < m.across; ++t)
        for (int row = 0; row < height; ++row) at(row, t * tc) = at(row, t * tc + tc - 1) = 0;
    // The border goes last so it overrides the grid; -1 selects none.
    if (selected >= 0 && selected < m.across * m.down) {
        const int top = (selected / m.across) * tr, left = (selected % m.across) * tc;
        for (int col = left; col < left + tc; ++col) at(top, col) = at(top + tr - 1, col) = m.selectionLevel;
        for (int row = top; row < top + tr; ++row) at(row, left) = at(row, left + tc - 1) = m.selectionLevel;
    }
}

}  // namespace capture
