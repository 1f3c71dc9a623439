// The mosaic tiles against a brute-force reference: every layout, every tile, every selection.
#include <gtest/gtest.h>

#include <vector>

#include "lib/capture_display/mosaic_tiles.h"

using namespace capture;

namespace {

// What the mosaic must hold after tile t was pasted from frame f into a mosaic of 7s.
int Expected(const MosaicLayout& m, int t, const std::vector<uint8_t>& f, int selected, int row, int col) {
    // Splits each mosaic position into its tile (ti, tj) and its offset (i, j) within that tile.
    const int tr = m.TileRows(), tc = m.TileCols();
    const int ti = row / tr, tj = col / tc, i = row % tr, j = col % tc;
    // Edges are checked first: every tile's border is 0, or the selection level for the selected
    // tile, whatever was pasted there.
    const bool edge = i == 0 || i == tr - 1 || j == 0 || j == tc - 1;
    if (edge) return ti * m.across + tj == selected ? m.selectionLevel : 0;
    // Tiles that were not pasted keep the 7 the mosaic was filled with.
    if (ti * m.across + tj != t) return 7;
    return f[static_cast<size_t>(m.step * i) * m.frameCols + m.step * j];
}

}  // namespace

TEST(MosaicTiles, EveryLayoutTileAndSelectionMatchesTheReference) {
    const struct {
        MosaicLayout layout;
        int mosaicRows, mosaicCols;
    } cases[] = {
        {EightTileMosaic(480, 640), 480, 320},
        {EightTileMosaic(576, 704), 576, 352},
        {SixteenTileMosaic(480, 640), 480, 640},
        {FourTileMosaic(480, 640), 480, 640},
        {FourTileMosaic(576, 704), 576, 704},
    };
    for (const auto& c : cases) {
        const MosaicLayout& m = c.layout;
        // Sizes are checked first; eight tiles of 480x640 make 4x120 by 2x160, that is 480x320.
        ASSERT_EQ(m.Rows(), c.mosaicRows);
        ASSERT_EQ(m.Cols(), c.mosaicCols);
        std::vector<uint8_t> frame(static_cast<size_t>(m.frameRows) * m.frameCols);
        // Values run from 1 to 250, never 0, so a copied pixel cannot pass for the black grid.
        for (size_t p = 0; p < frame.size(); ++p) frame[p] = static_cast<uint8_t>(1 + (p * 31 + p / 7) % 250);
        const int tiles = m.across * m.down;
        for (int t = 0; t < tiles; ++t) {
            // The selections are the first tile, the pasted tile, the last tile and none (-1).
            for (int selected : {0, t, tiles - 1, -1}) {
                // A fresh mosaic for each combination, so pixels left by an earlier call cannot
                // hide a mistake.
                std::vector<uint8_t> mosaic(static_cast<size_t>(m.Rows()) * m.Cols(), 7);
                UpdateMosaicTile(m, t, frame.data(), selected, mosaic.data());
                for (int row = 0; row < m.Rows(); ++row)
                    for (int col = 0; col < m.Cols(); ++col)
                        ASSERT_EQ(mosaic[static_cast<size_t>(row) * m.Cols() + col],
                                  Expected(m, t, frame, selected, row, col))
                            << "tiles " << tiles << " tile " << t << " selected " << selected << " at " << row << ","
                            << col;
            }
        }
    }
}
