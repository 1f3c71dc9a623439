#pragma once
// A track found in a decimated stream (a quarter of the rows and columns of its channel) moved
// to the full-resolution camera of the same channel: its camera, FF name, CAL name, speed and
// Hough distance, every measured point's column and row, and the point's RA, Dec, azimuth and
// elevation recomputed through the full-resolution camera's plate.
//
// Column c becomes 4c + 1.5 (the middle of the 4 x 4 block); the row depends on the FF files'
// interleave flag i and whether the frame number f is whole (|trunc(f) - f| < 0.001): i = 0:
// 4r + 1.5; i = 1: 4r at whole frames, else 4r + 4; i = 2: 4r + 4 at whole frames, else 4r.
// RA and Dec come from the plate's standard coordinates about the CAL centre, its RA moved by
// the Earth's rotation from the calibration to the point's time (6.300387726895508 rad/day,
// 7.292115424647578e-5 rad/s); azimuth and elevation from the local sidereal time of the point
// (degrees: 280.46061837 + 360.98564736629 d + 0.000387933 T^2 - T^3 / 38710000 less the
// west longitude, d days from J2000.0, T = d / 36525) at the CAL site's latitude. All stored in
// degrees; the intensity becomes 0.
#include "common/cal/cal_file.h"
#include "common/detections/ftp_detectinfo.h"

namespace grab812 {

// False (the track unchanged) for an interleave flag other than 0, 1 or 2.
bool MoveDecimatedTrack(common::detections::FTPMeteorRecord& track, int fullCamera, const common::cal::CALrecord& cal, int interleave);

}  // namespace grab812
