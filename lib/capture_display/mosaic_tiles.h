#pragma once
// The mosaics of the capture programs and live viewers: each camera's frame, sub-sampled, in its
// own tile, with a black grid between the tiles and a frame of light around the selected tile.
//
// A tile takes every step-th pixel of every step-th row of the frame (no averaging): tile
// position (i, j) is frame pixel (step i, step j), for i below rows/step and j below cols/step.
// Tile k sits at tile row k / across and tile column k mod across. After the copy the first and
// last image row of every tile row and the first and last image column of every tile column are
// set to 0, and the first and last row and column of the selected tile to the selection level.
#include <cstddef>
#include <cstdint>

namespace capture {

struct MosaicLayout {
    int frameRows = 0, frameCols = 0;  // the frames' size
    int step = 4;                      // sub-sampling
    int across = 2, down = 4;          // tiles
    uint8_t selectionLevel = 255;

    int TileRows() const { return frameRows / step; }
    int TileCols() const { return frameCols / step; }
    int Rows() const { return TileRows() * down; }  // the mosaic's size
    int Cols() const { return TileCols() * across; }
};

// The eight tiles of the 812 programs and grabusb: 2 across, 4 down, every 4th pixel, white frame
// (a mosaic of cols/2 x rows).
MosaicLayout EightTileMosaic(int frameRows, int frameCols);
// grab817's sixteen tiles: 4 across, 4 down, every 4th pixel, white frame.
MosaicLayout SixteenTileMosaic(int frameRows, int frameCols);
// scope2255's four tiles: 2 across, 2 down, every 2nd pixel, a grey (180) frame.
MosaicLayout FourTileMosaic(int frameRows, int frameCols);

// Copies the frame into tile `tile` of the mosaic (layout.Rows() x layout.Cols() bytes) and draws
// the grid and the selection. A tile outside the layout is not copied; the grid is drawn anyway.
void UpdateMosaicTile(const MosaicLayout& layout, int tile, const uint8_t* frame, int selected, uint8_t* mosaic);

}  // namespace capture
