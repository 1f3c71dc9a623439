#pragma once
// The plate through which the simulated sky draws its stars: a linear (order 1) plate in the
// form a CAL file carries, so that a CAL file written from it maps the simulated images exactly.
//
//   x = col - colcen,  y = rowcen - row                       (pixels; y grows upward)
//   Xstd = X[0] + X[1] x + X[2] y,  Ystd = Y[0] + Y[1] x + Y[2] y   (standard coordinates,
//                                                                  tangent-plane units)
// Standard coordinates are the gnomonic projection about the plate centre (RA0, Dec0), with
// X growing toward decreasing RA (west) and Y toward the north. North is up and west to the
// right when the roll is 0; a positive roll turns the sky counter-clockwise on the image.
//
// This projection step is the sky's own; it is small on purpose, so that it can be swapped for
// the common plate model once programs read CAL files through it.
#include <array>

namespace grabbers::sky {

struct SkyPlate {
    int rows = 0, cols = 0;
    double colcen = 0.0, rowcen = 0.0;      // pixel of the plate centre
    double centreRaDeg = 0.0;               // RA0, degrees 0..360
    double centreDecDeg = 0.0;              // Dec0, degrees -90..90
    double scaleArcminPerPixel = 0.0;
    double rollDeg = 0.0;
    std::array<double, 3> xCoef{};          // terms 1, x, y
    std::array<double, 3> yCoef{};
    double FovWidthDeg() const { return cols * scaleArcminPerPixel / 60.0; }
    double FovHeightDeg() const { return rows * scaleArcminPerPixel / 60.0; }
};

// A plate centred on the image with the given field width (degrees) and roll (degrees).
SkyPlate MakeSkyPlate(int rows, int cols, double fovWidthDeg, double centreRaDeg,
                      double centreDecDeg, double rollDeg);

// Pixel (col, row) to standard coordinates and back (exact inverse of the linear plate).
void PlatePixelToStandard(const SkyPlate& plate, double col, double row, double& xStd, double& yStd);
void PlateStandardToPixel(const SkyPlate& plate, double xStd, double yStd, double& col, double& row);

// Gnomonic projection about (ra0, dec0), all angles in radians. Returns false for a direction
// 90 degrees or more from the centre (it has no image on the tangent plane).
bool SkyRADecToStandard(double ra, double dec, double ra0, double dec0, double& xStd, double& yStd);
// Inverse projection; RA comes back in [0, 2 pi).
void SkyStandardToRADec(double xStd, double yStd, double ra0, double dec0, double& ra, double& dec);

}  // namespace grabbers::sky
