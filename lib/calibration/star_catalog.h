#pragma once
// The sky side of a calibration: the star catalog file STARS8TH_VBVRI.txt, the catalog stars of
// the field cone, and their projection into the image.
//
// STARS8TH_VBVRI.txt: plain text, one star per line, six numbers separated by blanks:
//   RA (degrees)  Dec (degrees)  V  B-V  R  I
// no header, read to the end of the file. A line that does not hold six finite numbers within
// a star's range is skipped (the count of skipped lines is printed; common/cal/star_catalog_lines.h).
// RA is taken modulo 360.
#include <cstdint>
#include <string>

#include "lib/calibration/cal_context.h"

namespace calibration {

// The camera's passband flux of a star of the given magnitudes (the spectral responses of the
// context's camera parameters).
double PassbandFlux(const common::cal::CALcameraParameters& camera, double B, double V, double R, double I);
// -2.5 log10 of a star's passband flux against that of the reference star.
double PassbandMagnitude(const common::cal::CALcameraParameters& camera, double V, double BV, double R, double I);

// The declination range of each half degree of RA inside the cone of the given radius about
// (ra0, dec0); radians.
void Catalog_Sky_Cone(CalContext& ctx, double radius, double ra0, double dec0);

// Reads the catalog stars inside the cone, brightest first, into the catalog table; returns
// their count. A missing file ends the program through the calibration exit.
int Read_Star_Catalog(CalContext& ctx);

// index[0..n-1] ascending by the catalog stars' passband magnitudes (the station's heap sort).
void Sort_Catalog_Index(const double* magnitudes, int n, int* index);

// The roll of a level horizon about (ra0, dec0): sets the block's Julian date and sidereal time
// and the centre's azimuth and elevation in the plate state.
double Field_Roll_From_Horizon(CalContext& ctx, double ra0, double dec0);

// Projects every catalog star about the plate state's centre: with the conformal model of the
// plate state, or with the record's plate model.
void Project_Catalog_Conformal(CalContext& ctx);
void Project_Catalog_Plate(CalContext& ctx, common::cal::CALrecord& cal);

// The plate state's Julian date, calendar time and sidereal time of a block whose first frame
// is at jdStart, at the given frame rate (the middle of a 256-frame block).
void SetBlockTime(PlateState& plate, double jdStart, double frameRate);

}  // namespace calibration
