#pragma once
// The small spherical conversions of the calibration programs, with the site and block time of
// a context's plate state. Radians throughout unless named degrees.
#include <cstdint>

#include "lib/calibration/cal_context.h"

namespace calibration {

// An angle in degrees brought into [0, 360] by the station's steps (360 itself stays 360).
// Returns 0, or -1 for a non-finite angle (normalized is then NaN).
int32_t Normalize_Degrees(double angle, double& normalized);

// RA, Dec to azimuth (east of north) and elevation at the plate state's latitude and sidereal time.
void RADec2AzEl_Site(const PlateState& plate, double ra, double dec, double& az, double& el);
// Azimuth, elevation to RA in [0, 2 pi] and Dec.
void AzEl2RADec_Site(const PlateState& plate, double az, double el, double& ra, double& dec);
// Standard coordinates about (ra0, dec0) to RA in [0, 2 pi] and Dec.
void Standard2RADec_Cal(double X, double Y, double ra0, double dec0, double& ra, double& dec);

}  // namespace calibration
