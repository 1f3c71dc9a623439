#pragma once
// The plate through which the simulated sky draws its stars: a linear (order 1) plate held in a
// CALrecord, so that stars go through the same plate model that programs use on CAL files, and a
// CAL file written from it maps the simulated images exactly.
//
//   x = col - colcen,  y = rowcen - row                       (pixels; y grows upward)
//   Xstd = Xcoef[1] x + Xcoef[2] y,  Ystd = Ycoef[1] x + Ycoef[2] y   (standard coordinates)
// Standard coordinates are the gnomonic projection about the plate centre (RADec2Standard), X
// growing toward decreasing RA (west), Y toward the north. North is up and west to the right
// when the roll is 0; a positive roll turns the sky counter-clockwise on the image.
#include <cstdint>

#include "common/cal/cal_file.h"

namespace grabbers::sky {

struct SkyPlate {
    int rows = 0, cols = 0;
    double colcen = 0.0, rowcen = 0.0;      // pixel of the plate centre
    double centreRaDeg = 0.0;               // RA0, degrees 0..360
    double centreDecDeg = 0.0;              // Dec0, degrees -90..90
    double scaleArcminPerPixel = 0.0;
    double rollDeg = 0.0;
    double distortion = 0.0;                // radial k per pixel squared (order 3 when not 0)
    double FovWidthDeg() const { return cols * scaleArcminPerPixel / 60.0; }
    double FovHeightDeg() const { return rows * scaleArcminPerPixel / 60.0; }
};

// A plate centred on the image with the given field width (degrees) and roll (degrees).
SkyPlate MakeSkyPlate(int rows, int cols, double fovWidthDeg, double centreRaDeg,
                      double centreDecDeg, double rollDeg);

// Where a camera stands, for the CAL record.
struct SkyCalSite {
    double longitudeWestDeg = 0.0;
    double latitudeNorthDeg = 0.0;
    double heightKm = 0.0;
};

// The plate as a CAL record of a camera calibrated at the given UT (ms since 1970), fit order 1
// (3 with a distortion: the linear terms times 1 + k (x^2 + y^2), exactly cubic), with its
// inverse computed.
common::cal::CALrecord SkyPlateCalRecord(const SkyPlate& plate, int camera, int64_t unixMs, double frameRate,
                                         const SkyCalSite& site = {});

// RA, Dec (radians) to the pixel of the record's plate. False for a direction more than 80
// degrees from the plate centre (far outside any camera's field). A cubic plate's inverse
// polynomial is refined by Newton steps on the forward model, so that the pixel maps back to
// the direction to a thousandth of a pixel.
bool SkyRADecToPixel(common::cal::CALrecord& cal, double ra, double dec, double& col, double& row);

}  // namespace grabbers::sky
