// The CAL file text: one routine builds every line, so that the calibration programs and the
// tests produce the same bytes for the same record.
#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/cal/cal_file.h"
#include "common/text/format.h"
#include "base/files.h"

using common::text::VFormat;

namespace common::cal {

namespace {

// Appends one printf-formatted line and the CR LF the station's text files end with.
__attribute__((format(printf, 2, 3))) void Line(std::string& out, const char* format, ...) {
    // The variable arguments reach VFormat as a va_list, and the format attribute above lets the
    // compiler check each call's arguments against its format string.
    va_list args;
    va_start(args, format);
    out += VFormat(format, args);
    va_end(args);
    // CR LF is appended after the formatted text, so every line the file holds, empty ones
    // included, ends with the same pair.
    out += "\r\n";
}

// The stored files print these values in single precision.
double Single(double value) { return static_cast<double>(static_cast<float>(value)); }

// Row labels in the order the Xcoef and Ycoef arrays hold the terms: the first three serve a
// first-order fit, six a second-order one, all ten a cubic. Each label is six characters wide so
// the coefficient columns line up.
constexpr const char* kTermRows[10] = {" 1    ", " x    ", " y    ", " xx   ", " xy   ",
                                       " yy   ", " xxx  ", " xxy  ", " xyy  ", " yyy  "};

}  // namespace

// Fields are zero-padded to fixed widths, so camera 42 becomes 000042 after the CAL_ prefix. A
// value wider than its field, such as a seven-digit camera number, widens the name rather than
// being cut.
std::string CALfileName(const CALrecord& cal) {
    // snprintf truncates at 255 characters instead of overflowing the buffer.
    char name[256];
    std::snprintf(name, sizeof name, "CAL_%06li_%04li%02li%02li_%02li%02li%02li_%03li.txt",
                  static_cast<long>(cal.camera), static_cast<long>(cal.year),
                  static_cast<long>(cal.month), static_cast<long>(cal.day),
                  static_cast<long>(cal.hour), static_cast<long>(cal.minute),
                  static_cast<long>(cal.second), static_cast<long>(cal.millisecond));
    return name;
}

// Builds the whole file in memory in a fixed order: site and pointing header, camera parameters,
// plate-fit coefficients, photometric fits, then one row per star. It reads nothing else, so the
// same arguments always yield the same text.
std::string FormatCALfile(const CALrecord& cal, const CALcameraParameters& camera,
                          const CALphotometricLimits& limits) {
    std::string out;
    // The reservation is only a size guess: 4 KB for the fixed text plus 128 bytes per star, with
    // a negative nstars counted as zero.
    out.reserve(4096 + 128 * static_cast<size_t>(std::max(cal.nstars, 0)));

    Line(out, " Camera number            = %i", cal.camera);
    // The date is printed month/day/year, unlike the year-month-day order of the file name.
    Line(out, " Calibration date         = %02i/%02i/%04i", cal.month, cal.day, cal.year);
    Line(out, " Calibration time (UT)    = %02i:%02i:%02i.%03i", cal.hour, cal.minute, cal.second,
         cal.millisecond);
    // Position fields print the full double, while most fields below are first rounded through
    // Single.
    Line(out, " Longitude +west (deg)    = %10.5lf", cal.longitudeDeg);
    Line(out, " Latitude +north (deg)    = %10.5lf", cal.latitudeDeg);
    Line(out, " Height above WGS84 (km)  = %10.5lf", cal.heightKm);
    // Rounding to float first means a double lying between two float values prints the digits the
    // float gives, matching files written from single-precision values.
    Line(out, " FOV dimension hxw (deg)  = %6.1f x %6.1f", Single(cal.fovHeightDeg),
         Single(cal.fovWidthDeg));
    Line(out, " Plate scale (arcmin/pix) = %8.3f", Single(cal.plateScaleArcmin));
    Line(out, " Plate roll wrt Std (deg) = %8.3f", Single(cal.plateRollDeg));
    Line(out, " Cam tilt wrt Horiz (deg) = %8.3f", Single(cal.cameraTiltDeg));
    Line(out, " Frame rate (Hz)          = %8.3f", Single(cal.frameRate));
    Line(out, " Cal center RA (deg)      = %8.3f", Single(cal.raCenterDeg));
    Line(out, " Cal center Dec (deg)     = %8.3f", Single(cal.decCenterDeg));
    Line(out, " Cal center Azim (deg)    = %8.3f", Single(cal.azimCenterDeg));
    Line(out, " Cal center Elev (deg)    = %8.3f", Single(cal.elevCenterDeg));
    Line(out, " Cal center col (colcen)  = %8.3f", Single(cal.colcen));
    Line(out, " Cal center row (rowcen)  = %8.3f", Single(cal.rowcen));
    Line(out, " Cal fit order            = %02i", cal.fitOrder);
    // Passing the empty string through %s yields a bare CR LF line, which separates the sections.
    Line(out, "%s", "");

    // Descriptions are written as they stand (the file holds one line for each).
    out += " Camera description       = " + camera.cameraDescription + "\r\n";
    out += " Lens description         = " + camera.lensDescription + "\r\n";
    Line(out, " Focal length (mm)        = %8.3f", Single(camera.focalLength));
    Line(out, " Focal ratio              = %8.3f", Single(camera.focalRatio));
    Line(out, " Pixel pitch H (um)       = %8.3f", Single(camera.pixelPitchH));
    Line(out, " Pixel pitch V (um)       = %8.3f", Single(camera.pixelPitchV));
    Line(out, " Spectral response B      = %8.3f", Single(camera.spectralB));
    Line(out, " Spectral response V      = %8.3f", Single(camera.spectralV));
    Line(out, " Spectral response R      = %8.3f", Single(camera.spectralR));
    Line(out, " Spectral response I      = %8.3f", Single(camera.spectralI));
    Line(out, " Vignetting coef(deg/pix) = %8.3f", Single(camera.vignettingCoef));
    Line(out, " Gamma                    = %8.3f", Single(camera.gamma));
    Line(out, "%s", "");

    // These lines record in the file itself how col and row map to the x and y that the
    // coefficients expect. Note that y is flipped so that it grows upward.
    Line(out, " Xstd, Ystd = Cubicxy2Standard( col, row, colcen, rowcen, Xcoef, Ycoef )");
    Line(out, " x = col - colcen");
    Line(out, " y = rowcen - row");
    Line(out, "%s", "");
    Line(out, " Term       Xcoef            Ycoef     ");
    Line(out, " ----  ---------------  ---------------");
    // A fit order of 3 or more gives 10 terms, exactly 2 gives 6, and anything else, 0 and
    // negatives included, gives 3.
    int terms = cal.fitOrder >= 3 ? 10 : cal.fitOrder == 2 ? 6 : 3;
    for (int k = 0; k < terms; ++k)
        Line(out, "%s%15.6e  %15.6e ", kTermRows[k], cal.Xcoef[k], cal.Ycoef[k]);
    Line(out, " ----  ---------------  ---------------");
    Line(out, "%s", "");
    Line(out, " Mean O-C = %7.3f +- %7.3f arcmin", cal.meanOC, cal.sigmaOC);
    Line(out, "%s", "");

    // Each photometric fit's header carries the limits it was fitted under; the magnitude limit
    // appears in both.
    Line(out,
         " Magnitude = A + B (logI-logVig)   fit mV vs. -2.5 (logI-logVig),   B-V < %5.2f, "
         "mV < %5.2f",
         Single(limits.colourLimit), Single(limits.magnitudeLimit));
    Line(out, "         A = %7.2lf ", cal.A);
    Line(out, "         B = %7.2lf ", cal.B);
    Line(out, "%s", "");
    Line(out,
         " Magnitude = -2.5 ( C + D (logI-logVig) )   fit logFlux vs. Gamma (logI-logVig), "
         "mV < %5.2f",
         Single(limits.magnitudeLimit));
    Line(out, "         C = %7.2lf ", cal.C);
    Line(out, "         D = %7.2lf ", cal.D);
    Line(out, "%s", "");
    Line(out, " logVig = log( cos( Vignetting_coef * Rpixels * pi/180 )^4 )");
    Line(out, "%s", "");
    Line(out, "%s", "");

    Line(out,
         " Star    RA (deg)  DEC (deg)    row      col       V      B-V      R      IR    logInt  "
         "logVig  logFlux  O-C arcmin ");
    Line(out,
         " ----   ---------  ---------  -------  -------  ------  ------  ------  ------  ------  "
         "------  -------  ---------- ");
    // nstars is clamped to 0..CAL_MAX_STARS, so a count above the array size prints only the
    // stored rows and a negative count prints none.
    int stars = std::min(std::max(cal.nstars, 0), CAL_MAX_STARS);
    for (int k = 0; k < stars; ++k) {
        const CALstar& s = cal.stars[static_cast<size_t>(k)];
        // Rows are numbered from 1 in array order, not by any identifier of the star.
        Line(out,
             "  %3i   %9.5f  %9.5f  %7.2f  %7.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.3f  %6.3f  %7.3f  "
             "%7.3f",
             k + 1, s.ra, s.dec, s.row, s.col, s.V, s.BV, s.R, s.I, s.logInt, s.logVig, s.logFlux,
             s.oc);
    }
    return out;
}

// Returns false on any failure, with a message in *error when error is non-null. The target path
// is touched only by the final rename.
bool WriteCALtext(const std::string& path, const CALrecord& cal, const CALcameraParameters& camera,
                  const CALphotometricLimits& limits, std::string* error) {
    const std::string text = FormatCALfile(cal, camera, limits);
    // Written beside the target first, so that a failed write never leaves a cut file in its
    // place and an older file of that name survives until the new one is whole.
    const std::string temporary = path + ".partial";
    {
        // Binary mode keeps the CR LF pairs byte for byte; trunc discards a leftover partial file
        // from an earlier attempt.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            if (error) *error = "cannot create " + temporary;
            return false;
        }
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // close flushes the stream, so the check after it also catches failures that only show
        // when buffered data reaches the disk.
        file.close();
        if (!file) {
            if (error) *error = "cannot write " + temporary + " (disk full?)";
            os::RemoveFile(temporary);
            return false;
        }
    }
    std::string why;
    // The rename replaces any existing file at path; on failure the partial file is removed and
    // the old file stays.
    if (!os::RenameFile(temporary, path, &why)) {
        if (error) *error = "cannot replace " + path + ": " + why;
        os::RemoveFile(temporary);
        return false;
    }
    return true;
}

}  // namespace common::cal
