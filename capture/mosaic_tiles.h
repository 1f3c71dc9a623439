#pragma once
// The mosaic of the capture programs: every channel's newest frame shown small in its own tile,
// a black grid between the tiles and a white frame around the selected channel's tile.
//
// A tile is the frame sampled every fourth row and column (pixel (4i, 4j) at tile position
// (i, j), no averaging). Two layouts:
//   - two tiles across, four down (the 8-channel grabbers and the USB dongles): the mosaic is
//     cols / 2 wide and rows high for frames of cols x rows; channel k is at tile row k / 2,
//     tile column k mod 2;
//   - four across, four down (the 16-channel grabber): the mosaic is as large as one frame;
//     channel k is at tile row k / 4, tile column k mod 4.
#include <cstdint>
#include <vector>

namespace capture {

struct MosaicLayout {
    int tilesAcross = 2;
    int tilesDown = 4;
    int frameRows = 0, frameCols = 0;  // the channels' frame size
    int TileRows() const { return frameRows / 4; }
    int TileCols() const { return frameCols / 4; }
    int Rows() const { return TileRows() * tilesDown; }
    int Cols() const { return TileCols() * tilesAcross; }
};

MosaicLayout TwoByFourMosaic(int frameRows, int frameCols);
MosaicLayout FourByFourMosaic(int frameRows, int frameCols);

// Writes channel's frame (frameRows x frameCols bytes) into its tile of mosaic (Rows() x Cols()
// bytes), then draws the grid and the white frame of the selected channel's tile. A channel
// outside the layout's tiles only redraws the grid and frame.
void UpdateMosaicTile(const MosaicLayout& layout, int channel, const uint8_t* frame, int selected,
                      std::vector<uint8_t>* mosaic);

}  // namespace capture
