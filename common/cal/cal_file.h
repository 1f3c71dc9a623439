#pragma once
// CAL files: one camera's plate calibration as text, and the record it is read into.
//
// A CAL file is named "CAL_%06li_%04li%02li%02li_%02li%02li%02li_%03li.txt" (camera, UT date and
// time of the calibration, milliseconds). Its lines, in order (every label is padded so that its
// "=" stands in column 27; lines end with CR LF):
//
//    Camera number / Calibration date (mm/dd/yyyy) / Calibration time (UT)
//    Longitude +west / Latitude +north / Height above WGS84 (km)
//    FOV hxw, plate scale, roll, tilt, frame rate, centre RA/Dec/Azim/Elev, colcen, rowcen
//    Cal fit order                                                     (then an empty line)
//    Camera and lens description, focal length ... gamma               (then an empty line)
//    three formula lines, the coefficient head, 3, 6 or 10 coefficient rows, a dashed line
//    Mean O-C, the two photometric fits (A, B and C, D), the vignetting formula
//    the star table: one row per calibration star, numbered from 1, at most 1000, to the end
//
// The writer (FormatCALfile) and the reader (ParseCALtext) below are the only code that knows the
// text; the plate model (plate_model.h) is built on the record.
#include <array>
#include <cstdint>
#include <string>

namespace common::cal {

constexpr int CAL_MAX_STARS = 1000;

// One calibration star of a CALrecord.
struct CALstar {
    double ra = 0.0, dec = 0.0;        // catalog position, degrees
    double xstd = 0.0, ystd = 0.0;     // standard coordinates about the calibration centre
    double row = 0.0, col = 0.0;       // measured pixel
    double oc = 0.0;                   // observed minus computed, arcmin
    double V = 0.0, BV = 0.0, R = 0.0, I = 0.0;
    double passbandMag = 0.0;
    double logInt = 0.0, logVig = 0.0, logFlux = 0.0;
    int32_t flux = 0;                  // star flux, truncated
    int32_t apertureSum = 0;           // raw aperture sum, truncated
};

// A camera's plate calibration as read from (or written to) a CAL file.
struct CALrecord {
    int32_t camera = 0;
    std::string calPath;               // path of the file read
    std::string calName;               // bare file name, or "Uncalibrated"
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    double longitudeDeg = 0.0;         // west positive
    double latitudeDeg = 0.0;          // north positive
    double lstDeg = 0.0;               // local sidereal time (set by the fits)
    double heightKm = 0.0;             // above the WGS84 ellipsoid
    double siteRadiusKm = 0.0;         // distance of the site from the Earth's centre
    double fovHeightDeg = 0.0, fovWidthDeg = 0.0;
    double plateScaleArcmin = 0.0;     // arcmin per pixel
    double plateRollDeg = 0.0;
    double cameraTiltDeg = 0.0;
    double frameRate = 0.0;            // Hz
    double raCenterDeg = 0.0, decCenterDeg = 0.0, azimCenterDeg = 0.0, elevCenterDeg = 0.0;
    double A = 0.0, B = 0.0;           // magnitude = A + B (logI - logVig)
    double C = 0.0, D = 0.0;           // magnitude = -2.5 (C + D (logI - logVig))
    double plateRollRad = 0.0;
    double plateScaleRad = 0.0;        // radians per pixel
    double tangentOffsetX = 0.0, tangentOffsetY = 0.0;  // centred pixels
    double raCenterRad = 0.0, decCenterRad = 0.0;
    double rowcen = 0.0, colcen = 0.0; // pixel of the calibration centre
    // Forward terms 1, x, y, xx, xy, yy, xxx, xxy, xyy, yyy with x = col - colcen, y = rowcen - row.
    double Xcoef[10] = {}, Ycoef[10] = {};
    int32_t inverseValid = 0;          // 1 when the inverse belongs to the present forward terms
    double XcoefInv[10] = {}, YcoefInv[10] = {};  // terms in Xstd, Ystd
    double meanOC = 0.0, sigmaOC = 0.0;  // arcmin
    int32_t fitOrder = 0;              // 1, 2 or 3 once read or fitted
    int32_t nstars = 0;                // stars held, at most CAL_MAX_STARS
    std::array<CALstar, CAL_MAX_STARS> stars{};
};

// The camera texts and parameters a CAL file carries (those of the camera parameter file).
struct CALcameraParameters {
    std::string cameraDescription;
    std::string lensDescription;
    double focalLength = 0.0;          // mm
    double focalRatio = 0.0;
    double pixelPitchH = 0.0, pixelPitchV = 0.0;  // um
    double spectralB = 0.0, spectralV = 0.0, spectralR = 0.0, spectralI = 0.0;
    double vignettingCoef = 0.0;       // deg per pixel
    double gamma = 0.0;
};

// The limits the photometric fit used, printed in the two magnitude lines.
struct CALphotometricLimits {
    double colourLimit = 0.0;          // B-V
    double magnitudeLimit = 0.0;       // V
};

// "CAL_%06li_%04li%02li%02li_%02li%02li%02li_%03li.txt" for the record's camera and time.
std::string CALfileName(const CALrecord& cal);

// The whole text of the CAL file for a record (fit order 1, 2 or 3; the first nstars stars),
// lines ending CR LF. The same record always gives the same bytes.
std::string FormatCALfile(const CALrecord& cal, const CALcameraParameters& camera,
                          const CALphotometricLimits& limits);

// Writes FormatCALfile's text to path, replacing any file of that name only once the new text
// is complete on disk. False with the reason in *error when it cannot.
bool WriteCALtext(const std::string& path, const CALrecord& cal, const CALcameraParameters& camera,
                  const CALphotometricLimits& limits, std::string* error);

// What parsing a CAL text gave.
enum class CALparseStatus {
    Ok,
    Malformed,         // a line is missing, or its value does not scan or lies outside what a
                       // camera can have (error says which line and why)
    BadFitOrder,       // the fit order is outside 1..3 (the record holds the order read)
};

// Reads the text of a CAL file into a fresh record and camera parameters. The label of every
// line is skipped up to its "="; the lines are taken in the writer's order. Values only: the
// path and name, site radius, the radian fields and the inverse are left to the caller
// (ReadCALfile). The star table ends at the first row that is not the next number, at
// CAL_MAX_STARS rows or at the end of the text; nstars counts the rows stored. A value that is
// not a finite number ("nan", "inf", or one that overflows), in any line, is Malformed, with the
// line named in the error; so is one outside its physical range (a date that is no day, a
// latitude or declination beyond 90, a longitude beyond 360, a centre that is not inside an
// image, a frame rate or plate scale of 0, ...), a coefficient row of the fit order that is
// missing, and coefficient rows that give no plate. A right ascension or azimuth within one turn
// of [0, 360) is brought into it.
CALparseStatus ParseCALtext(const std::string& text, CALrecord& cal, CALcameraParameters& camera,
                            std::string* error);

}  // namespace common::cal
