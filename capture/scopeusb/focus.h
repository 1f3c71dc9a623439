#pragma once
// scopeusb's focus measure and its bar.
//
// Over F, the sum of eight grey frames, M = sum of F(x,y) (F(x+1,y) - F(x+2,y) + F(x,y+1) -
// F(x,y+2)) over x in 0..cols-3 and y in 0..rows-3, divided by the sum of F(x,y) over the same
// pixels. Both sums are 64-bit (eight 640 x 480 frames of white pass 2^31), and a black image
// (a pixel sum of 0) measures 0, as does an image of fewer than 3 rows or columns.
//
// The bar, W x 70 bytes (W the desktop width), shows M twice: with a = trunc(512 M), the upper
// third of its rows lights the columns 0..P, P = trunc(W x trunc(a / 1024) / 32), and the rest
// the columns 0..Q, Q = trunc(W x (a mod 1024) / 1024) (division and remainder toward zero, both
// held to 0..W), lit at 128. So the upper band moves a thirty-second of the screen for every 2
// units of M and the lower band sweeps the screen once for every 2.
#include <cstdint>

namespace scopeusb {

double FocusMeasure(const int32_t* sum, int rows, int cols);

struct FocusBarLengths {
    int coarse = 0;  // P
    int fine = 0;    // Q
};
FocusBarLengths FocusBar(double measure, int width);

// Fills the bar image (width x 70 bytes).
void DrawFocusBar(const FocusBarLengths& lengths, int width, uint8_t* bar);

}  // namespace scopeusb
