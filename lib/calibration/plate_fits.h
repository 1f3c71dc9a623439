#pragma once
// The astrometric fits of the calibration programs: the preliminary conformal fit over the pair
// table, the linear and cubic plate fits that fill a CALrecord, the outlier refinement, the
// rotation of a plate model, the console reports and the CAL file writer.
//
// A plate model maps a pixel (col, row) to standard coordinates about the calibration centre by
// two polynomials in x = col - colcen, y = rowcen - row (common/cal/plate_model.h); the fits solve
// the normal equations of those polynomials over the record's stars, recentre on the sky point of
// (colcen, rowcen) and repeat six times.
#include <complex>
#include <cstdint>
#include <string>

#include "lib/calibration/cal_context.h"

namespace calibration {

// The number of polynomial terms a plate of the order fits: 3, 6 or 10.
inline int PlateTermCount(int fitOrder) { return fitOrder == 1 ? 3 : fitOrder == 2 ? 6 : 10; }

// The points a plate is judged or sampled at over the frame: a 17 x 13 grid from edge to edge of
// the frame whose centre pixel is (colcen, rowcen).
template <typename Visit>
void ForEachFramePoint(double colcen, double rowcen, Visit visit) {
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 12; ++j) visit(2.0 * colcen * i / 16.0, 2.0 * rowcen * j / 12.0);
}

// First-order fit over the record's stars. 1 (with a message) when fewer than 3 stars are
// loaded or the normal equations have no solution; the record then keeps its previous model.
int Calibrate_Linear(common::cal::CALrecord& cal);
// Third-order fit; needs at least 10 stars.
int Calibrate_Cubic(common::cal::CALrecord& cal);

// A fit that keeps the shape of another plate of the camera (its lens): that plate's polynomial
// less its constant terms, turned and scaled as a whole (one angle and one scale for X and Y
// alike) and moved, solved over the record's stars and recentred as the fits above. Four
// numbers where the cubic has twenty, so that stars over a part of the frame fix it over the
// whole: where they leave the frame empty the plate keeps the shape the other plate had there.
// The record keeps its own centre pixel and takes that plate's order: 1, or 3 for orders 2 and 3
// and for a plate made about another centre pixel. 1 (with a message) when fewer than 3 stars are
// loaded, the shape's order is not 1 to 3 or the stars fix no solution; the record then keeps its
// previous model.
int Calibrate_KeepingShape(common::cal::CALrecord& cal, const common::cal::CALrecord& shape);
// The shape a plate gives a pixel: its standard coordinates less the constant terms, as X + iY.
std::complex<double> ShapeAt(const common::cal::CALrecord& shape, double col, double row);

// One outlier pass: drops the stars whose O-C is not below mean + deviation (never taking a
// quadrant below 2 stars) and refits by the record's order, or with Calibrate_KeepingShape when
// a shape to keep is given. The refit works on a copy: when it fails (1) the record, its star
// table included, stays as it was. An order other than 1 or 3 ends the program (exit code 1).
int Calibrate_Refinement(common::cal::CALrecord& cal, const common::cal::CALrecord* keptShape = nullptr);

// Turns the model by angleDeg about the centre pixel and recomputes the inverse.
void Rotate_Plate_Coefs(double angleDeg, common::cal::CALrecord& cal);

// The preliminary conformal fit over the first nPairs pairs, about the context's centre; fills
// the plate state and each pair's X, Y, azimuth and elevation, and prints its summary.
// 1 when the pairs cannot fix a fit (fewer than 2, all at one pixel, or not finite): the plate
// state is then left as it was.
int Print_Cal_Summary(CalContext& ctx, int nPairs);

// The console report of a full fit. An order other than 1 or 3 ends the program (exit code 1).
void Display_Cal2Screen(const common::cal::CALrecord& cal);

// Writes the record as the CAL file named for its camera and time in folder (which ends with
// '/'). A file that cannot be written ends the program through the calibration exit (code 1).
void WriteCALfile(const common::cal::CALcameraParameters& camera, const common::cal::CALrecord& cal,
                  const common::cal::CALphotometricLimits& limits, const std::string& folder);

// The angle between two sky directions (radians), by the law of cosines clamped to [-1, 1].
double AngularDistance(double ra1, double dec1, double ra2, double dec2);

// Sky point of a pixel through the record's plate model (radians).
void PixelToRADec(const common::cal::CALrecord& cal, double col, double row, double& ra, double& dec);

// The difference a1 - a0 of two angles brought into (-pi, pi].
double WrapAngleDifference(double a1, double a0);

}  // namespace calibration
