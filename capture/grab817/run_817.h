#pragma once
// grab817: the sixteen channels of one Sensoray 817 frame grabber, each compressed into FF files
// of 256 frames with the stand-in detector run on every file; no merge and no archive (the
// subset files stay in the captured folder), and at the end one FF file of every camera copied
// into the session's backup folder.
#include <string>
#include <vector>

namespace grab817 {

int RunGrab817(const std::vector<std::string>& args);

// The keypad's move of the selection on the 4 x 4 grid of tiles (each coordinate modulo 4):
// 1 down-left, 2 down, 3 down-right, 4 left, 5 home (tile 0), 6 right, 7 up-left, 8 up,
// 9 up-right, where down is the next tile row; any other key leaves it.
int KeypadSelection(int selection, int key);

}  // namespace grab817
