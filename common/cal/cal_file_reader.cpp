// Reading the CAL file text, line by line, in the writer's order.
//
// Each value line is "label = value": the label is skipped up to its "=", so the order of the
// lines is the format. Empty lines are passed over, as the file has them between its blocks.
// Every scan takes a whole line, so a value that is empty or does not scan can never pull the
// next line in and shift the values after it. A number that scans as "nan" or "inf" (or
// overflows to it) is damage like any other: no CAL value can be infinite, and one taken as it
// stands puts every sky position of the camera at nan.
//
// So is a finite value that no camera can have: a centre column of -1e300, a declination of 95,
// a date of 13/45, a plate whose terms are all 0 or one of 1e300. Read as it stands, each gives
// the camera's tracks positions that look good and are wrong (or nan), and a calibration
// program started from it writes the damage on into a new file. Every value is therefore held
// to its physical range below, with margins wide enough that no file a calibration of a meteor
// camera writes, here or at another station, falls outside.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "common/astro/angle_range.h"
#include "common/astro/calendar_date.h"
#include "common/cal/cal_file.h"
#include "common/cal/star_catalog_lines.h"
#include "common/station/site_bounds.h"
#include "common/text/format.h"

namespace common::cal {

namespace {

using common::text::Format;

constexpr const char* kTerms[10] = {"1", "x", "y", "xx", "xy", "yy", "xxx", "xxy", "xyy", "yyy"};
// The powers of x and y in each term.
constexpr int kPowerOfX[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
constexpr int kPowerOfY[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// The range a value must lie in, both ends included. Latitude, longitude, height and frame rate
// are held to the bounds the sites and camera files are held to.
using Range = common::station::ValueRange;
using common::station::kPoleToPole;
constexpr Range kLongitude = common::station::kLongitudeRange;
// Roll and tilt, degrees: the fits give them by atan2 (-180 to 180); 0 to 360 is as good.
constexpr Range kRollOrTilt{-360.0, 360.0};
constexpr Range kHeight = common::station::kHeightRange;
// FOV sides, degrees: the fits give the angle between two sky points, at most 180 (0 where a
// writer left them out; nothing reads them back to map a pixel).
constexpr Range kFieldOfView{0.0, 180.0};
// Plate scale, arcmin per pixel: the line prints three decimals, so a scale that is not 0 reads
// at least 0.001 (a telescope's 0.06 arcsec); 600 (10 degrees per pixel) is coarser than an
// all-sky lens on the smallest sensor. The plate of the coefficient rows is held to it as well.
constexpr Range kPlateScale{0.001, 600.0};
constexpr Range kFrameRate = common::station::kFrameRateRange;
// colcen and rowcen, pixels: the centre of an image, which has at least a pixel on each side of
// it (the inverse fit spans 0 to twice the centre) and is at most the 32767 pixels of an FF file.
constexpr Range kCentre{0.5, 16384.0};
// Camera parameters as the camera parameter file gives them; 0 where a station left one out.
// Focal length in mm and focal ratio: 10000 mm and f/1000 are far beyond any meteor lens.
constexpr Range kFocalLength{0.0, 10000.0};
constexpr Range kFocalRatio{0.0, 1000.0};
// Pixel pitch in um: sensors have 1 to 30.
constexpr Range kPixelPitch{0.0, 1000.0};
// Spectral responses are weights: the suite writes them normalised to a sum of 1; a file that
// keeps the camera file's own scale (per cent) stays within 100.
constexpr Range kSpectralResponse{0.0, 100.0};
// Vignetting, degrees per pixel: the formula takes cos^4 of the coefficient times a pixel's
// distance from the centre, which reaches 90 degrees at 0.225 in the corner of a 640 x 480
// image; 1 leaves a wide margin.
constexpr Range kVignetting{0.0, 1.0};
// Video gamma is 0.45 to 2.2.
constexpr Range kGamma{0.0, 10.0};
// O-C, arcmin: no two sky points lie more than 180 degrees (10800 arcmin) apart, so neither
// their mean nor the deviation about it reaches twice that.
constexpr Range kObservedMinusComputed{0.0, 21600.0};
// Photometric fit terms: magnitudes span some 40 (the Sun to the faintest star), the fits give
// zero points and slopes of a few tens at most.
constexpr Range kPhotometric{-1000.0, 1000.0};
// The name holds the camera in six digits.
constexpr long kLastCamera = 999999;
// The name holds the year in four digits; no camera was calibrated against the stars by this
// method before 1900.
constexpr int kEarliestYear = 1900, kLatestYear = 9999;
// The furthest any coefficient row may carry a pixel at the image's corner, in standard
// coordinates: 100 is a point 89.4 degrees from the centre, which no camera of the gnomonic
// model sees (tan 90 is infinite). A real plate carries the corner 0.1 to 2; 1e300, or 1e-3 in
// a cubic term, is damage.
constexpr double kFurthestReach = 100.0;

class LineCursor {
public:
    explicit LineCursor(const std::string& text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            lines_.push_back(std::move(line));
            start = end + 1;
        }
    }

    // The next line that holds more than blanks, or nullptr at the end of the text.
    const std::string* Peek() {
        while (next_ < lines_.size() && lines_[next_].find_first_not_of(" \t") == std::string::npos)
            ++next_;
        return next_ < lines_.size() ? &lines_[next_] : nullptr;
    }
    void Take() { ++next_; }
    size_t LineNumber() const { return next_ + 1; }
    // "line N: " for the line the last value came from.
    std::string ValueLine() const { return "line " + std::to_string(valueLine_) + ": "; }

    // The text after the "=" of the next line; false when there is no such line.
    bool Value(const char* what, std::string& value, std::string* error) {
        const std::string* line = Peek();
        if (!line) return Fail(error, std::string("the text ends before the ") + what + " line");
        size_t eq = line->find('=');
        if (eq == std::string::npos)
            return Fail(error, "line " + std::to_string(LineNumber()) + " has no \"=\" where the " +
                                   what + " line belongs");
        value = line->substr(eq + 1);
        valueLine_ = LineNumber();
        Take();
        return true;
    }

    bool Skip(int count, const char* what, std::string* error) {
        for (int k = 0; k < count; ++k) {
            if (!Peek()) return Fail(error, std::string("the text ends before ") + what);
            Take();
        }
        return true;
    }

    bool Fail(std::string* error, const std::string& what) {
        if (error) *error = what;
        return false;
    }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    size_t valueLine_ = 0;
};

std::string Trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first);
}

bool NotFinite(LineCursor& in, const char* what, const std::string& value, std::string* error) {
    return in.Fail(error, in.ValueLine() + common::station::NotFiniteText(what, Trimmed(value)));
}

bool Outside(LineCursor& in, const char* what, const std::string& value, double low, double high,
             std::string* error) {
    return in.Fail(error, in.ValueLine() + common::station::OutsideText(what, Trimmed(value), low, high));
}

// One labelled real ("%[^=]= %lf"), finite.
bool Real(LineCursor& in, const char* what, double& out, std::string& value, std::string* error) {
    if (!in.Value(what, value, error)) return false;
    if (std::sscanf(value.c_str(), "%lf", &out) != 1)
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" is not a number");
    if (!std::isfinite(out)) return NotFinite(in, what, value, error);
    return true;
}

// One labelled real within its range.
bool Real(LineCursor& in, const char* what, double& out, Range range, std::string* error) {
    std::string value;
    if (!Real(in, what, out, value, error)) return false;
    if (!(out >= range.low && out <= range.high)) return Outside(in, what, value, range.low, range.high, error);
    return true;
}

// A right ascension or azimuth, degrees, brought into [0, 360).
bool Angle(LineCursor& in, const char* what, double& out, std::string* error) {
    std::string value;
    if (!Real(in, what, out, value, error)) return false;
    if (!common::astro::ReduceWrittenDegrees(out, out))
        return Outside(in, what, value, common::astro::kLowestWrittenDegrees, common::astro::kHighestWrittenDegrees,
                       error);
    return true;
}

template <typename T>
bool Finite(const T* value) {
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(*value);
    return true;
}

// One labelled whole number; outside low..high it is refused as damage.
bool Int(LineCursor& in, const char* what, int32_t& out, long low, long high, std::string* error) {
    std::string value;
    if (!in.Value(what, value, error)) return false;
    long v = 0;
    if (std::sscanf(value.c_str(), "%ld", &v) != 1)
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" is not a whole number");
    if (v < low || v > high)
        return Outside(in, what, value, static_cast<double>(low), static_cast<double>(high), error);
    out = static_cast<int32_t>(v);
    return true;
}

// A labelled value of several fields, scanned with a fixed format; the value's text in `value`.
template <typename... T>
bool Fields(LineCursor& in, const char* what, const char* format, std::string& value, std::string* error,
            T*... out) {
    if (!in.Value(what, value, error)) return false;
    if (std::sscanf(value.c_str(), format, out...) != static_cast<int>(sizeof...(T)))
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" does not scan");
    if (!(Finite(out) && ...)) return NotFinite(in, what, value, error);
    return true;
}

// Two labelled reals of one line ("h x w", "mean +- deviation"), each within the range.
bool RealPair(LineCursor& in, const char* what, const char* format, double& a, double& b, Range range,
              std::string* error) {
    std::string value;
    if (!Fields(in, what, format, value, error, &a, &b)) return false;
    for (double v : {a, b})
        if (!(v >= range.low && v <= range.high)) return Outside(in, what, value, range.low, range.high, error);
    return true;
}

// The calibration date, month/day/year: a day of the calendar.
bool CalibrationDate(LineCursor& in, CALrecord& cal, std::string* error) {
    std::string value;
    if (!Fields(in, "calibration date", "%2d/%2d/%4d", value, error, &cal.month, &cal.day, &cal.year)) return false;
    if (cal.year < kEarliestYear || cal.year > kLatestYear || !common::astro::IsCivilDate(cal.year, cal.month, cal.day))
        return in.Fail(error, in.ValueLine() + "the calibration date \"" + Trimmed(value) +
                                  Format("\" is no day of the calendar (month/day/year, %d to %d)", kEarliestYear,
                                         kLatestYear));
    return true;
}

// The calibration time, hh:mm:ss.mmm: a time of day (second 60 is a leap second).
bool CalibrationTime(LineCursor& in, CALrecord& cal, std::string* error) {
    std::string value;
    if (!Fields(in, "calibration time", "%2d:%2d:%2d.%3d", value, error, &cal.hour, &cal.minute, &cal.second,
                &cal.millisecond))
        return false;
    if (cal.hour < 0 || cal.hour > 23 || cal.minute < 0 || cal.minute > 59 || cal.second < 0 || cal.second > 60 ||
        cal.millisecond < 0 || cal.millisecond > 999)
        return in.Fail(error, in.ValueLine() + "the calibration time \"" + Trimmed(value) + "\" is no time of day");
    return true;
}

bool Text(LineCursor& in, const char* what, std::string& out, std::string* error) {
    std::string value;
    if (!in.Value(what, value, error)) return false;
    out = Trimmed(value);
    return true;
}

// First blank-separated word of a line.
std::string FirstWord(const std::string& line) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t end = line.find_first_of(" \t", first);
    return line.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

// How far a term's coefficient carries a pixel at the image's corner, |x| = colcen and
// |y| = rowcen, in standard coordinates.
double Reach(const CALrecord& cal, int k, double coefficient) {
    return std::fabs(coefficient) * std::pow(cal.colcen, kPowerOfX[k]) * std::pow(cal.rowcen, kPowerOfY[k]);
}

// Every row of the fit order, in term order: a row missing is damage, as its coefficients would
// stay 0 and bend every position of the camera without a word. Each row must keep the corner
// within reach, and the x and y rows must give a plate of a real scale: rows of 0 put every
// pixel on the centre.
bool CoefficientRows(LineCursor& in, CALrecord& cal, std::string* error) {
    int terms = cal.fitOrder == 3 ? 10 : cal.fitOrder == 2 ? 6 : 3;
    size_t xRowLine = 0;
    for (int k = 0; k < terms; ++k) {
        const std::string* line = in.Peek();
        const std::string row = Format("the coefficient row \"%s\"", kTerms[k]);
        if (!line) return in.Fail(error, "the text ends before " + row);
        const std::string where = "line " + std::to_string(in.LineNumber()) + ": ";
        if (FirstWord(*line) != kTerms[k])
            return in.Fail(error, where + row + " is missing: the line holds \"" + Trimmed(*line) + "\"");
        size_t at = line->find(kTerms[k]) + std::string(kTerms[k]).size();
        double x = 0.0, y = 0.0;
        if (std::sscanf(line->c_str() + at, "%le%le", &x, &y) != 2)
            return in.Fail(error, where + "the coefficient row \"" + Trimmed(*line) + "\" does not scan");
        if (!std::isfinite(x) || !std::isfinite(y))
            return in.Fail(error, where + "the coefficient row \"" + Trimmed(*line) +
                                      "\" holds a value that is not a finite number");
        const double reach = std::max(Reach(cal, k, x), Reach(cal, k, y));
        if (!(reach <= kFurthestReach))
            return in.Fail(error, where + "the coefficient row \"" + Trimmed(*line) +
                                      Format("\" carries the image's corner %g from the centre, beyond %g", reach,
                                             kFurthestReach));
        cal.Xcoef[k] = x;
        cal.Ycoef[k] = y;
        if (k == 1) xRowLine = in.LineNumber();
        in.Take();
    }
    // The linear terms' scale, radians per pixel: the root of their determinant (its sign only
    // says whether the image is mirrored).
    const double scale = std::sqrt(std::fabs(cal.Xcoef[1] * cal.Ycoef[2] - cal.Xcoef[2] * cal.Ycoef[1]));
    const double arcmin = scale * 60.0 * 57.29577951;
    if (!(arcmin >= kPlateScale.low && arcmin <= kPlateScale.high))
        return in.Fail(error, "line " + std::to_string(xRowLine) +
                                  Format(": the x and y coefficient rows give a plate of %g arcmin per pixel, outside "
                                         "%g to %g",
                                         arcmin, kPlateScale.low, kPlateScale.high));
    return true;
}

bool StarRows(LineCursor& in, CALrecord& cal, std::string* error) {
    cal.nstars = 0;
    while (cal.nstars < CAL_MAX_STARS) {
        const std::string* line = in.Peek();
        if (!line) return true;
        int index = 0;
        CALstar s;
        int got = std::sscanf(line->c_str(), "%d%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf", &index,
                              &s.ra, &s.dec, &s.row, &s.col, &s.V, &s.BV, &s.R, &s.I, &s.logInt,
                              &s.logVig, &s.logFlux, &s.oc);
        // Only the unbroken run 1, 2, 3, ... counts: a gap or a cut row ends the table.
        if (got != 13 || index != cal.nstars + 1) return true;
        const std::string where = "line " + std::to_string(in.LineNumber()) + ": star row " + std::to_string(index);
        for (double v : {s.ra, s.dec, s.row, s.col, s.V, s.BV, s.R, s.I, s.logInt, s.logVig, s.logFlux, s.oc})
            if (!std::isfinite(v)) return in.Fail(error, where + " holds a value that is not a finite number");
        // A catalog star: its place in the sky and magnitudes as the star catalog holds them.
        if (!common::astro::ReduceWrittenDegrees(s.ra, s.ra) || !(std::fabs(s.dec) <= 90.0))
            return in.Fail(error, where + Format(" lies at RA %g, Dec %g, which is no place in the sky", s.ra, s.dec));
        for (double m : {s.V, s.BV, s.R, s.I})
            if (!(m >= kBrightestCatalogMagnitude && m <= kFaintestCatalogMagnitude))
                return in.Fail(error, where + Format(" holds a magnitude %g outside %g to %g", m,
                                                     kBrightestCatalogMagnitude, kFaintestCatalogMagnitude));
        cal.stars[static_cast<size_t>(cal.nstars)] = s;
        ++cal.nstars;
        in.Take();
    }
    return true;
}

}  // namespace

CALparseStatus ParseCALtext(const std::string& text, CALrecord& cal, CALcameraParameters& camera,
                            std::string* error) {
    cal = CALrecord{};
    camera = CALcameraParameters{};
    LineCursor in(text);
    auto malformed = CALparseStatus::Malformed;

    if (!Int(in, "camera number", cal.camera, 0, kLastCamera, error)) return malformed;
    if (!CalibrationDate(in, cal, error)) return malformed;
    if (!CalibrationTime(in, cal, error)) return malformed;
    if (!Real(in, "longitude", cal.longitudeDeg, kLongitude, error)) return malformed;
    if (!Real(in, "latitude", cal.latitudeDeg, kPoleToPole, error)) return malformed;
    if (!Real(in, "height", cal.heightKm, kHeight, error)) return malformed;
    if (!RealPair(in, "FOV dimension", "%lf x %lf", cal.fovHeightDeg, cal.fovWidthDeg, kFieldOfView, error))
        return malformed;
    if (!Real(in, "plate scale", cal.plateScaleArcmin, kPlateScale, error)) return malformed;
    if (!Real(in, "plate roll", cal.plateRollDeg, kRollOrTilt, error)) return malformed;
    if (!Real(in, "camera tilt", cal.cameraTiltDeg, kRollOrTilt, error)) return malformed;
    if (!Real(in, "frame rate", cal.frameRate, kFrameRate, error)) return malformed;
    if (!Angle(in, "centre RA", cal.raCenterDeg, error)) return malformed;
    if (!Real(in, "centre Dec", cal.decCenterDeg, kPoleToPole, error)) return malformed;
    if (!Angle(in, "centre azimuth", cal.azimCenterDeg, error)) return malformed;
    if (!Real(in, "centre elevation", cal.elevCenterDeg, kPoleToPole, error)) return malformed;
    if (!Real(in, "colcen", cal.colcen, kCentre, error)) return malformed;
    if (!Real(in, "rowcen", cal.rowcen, kCentre, error)) return malformed;
    // Any whole number here: an order outside 1..3 has its own answer below.
    if (!Int(in, "fit order", cal.fitOrder, INT32_MIN, INT32_MAX, error)) return malformed;

    if (!Text(in, "camera description", camera.cameraDescription, error)) return malformed;
    if (!Text(in, "lens description", camera.lensDescription, error)) return malformed;
    if (!Real(in, "focal length", camera.focalLength, kFocalLength, error)) return malformed;
    if (!Real(in, "focal ratio", camera.focalRatio, kFocalRatio, error)) return malformed;
    if (!Real(in, "pixel pitch H", camera.pixelPitchH, kPixelPitch, error)) return malformed;
    if (!Real(in, "pixel pitch V", camera.pixelPitchV, kPixelPitch, error)) return malformed;
    if (!Real(in, "spectral response B", camera.spectralB, kSpectralResponse, error)) return malformed;
    if (!Real(in, "spectral response V", camera.spectralV, kSpectralResponse, error)) return malformed;
    if (!Real(in, "spectral response R", camera.spectralR, kSpectralResponse, error)) return malformed;
    if (!Real(in, "spectral response I", camera.spectralI, kSpectralResponse, error)) return malformed;
    if (!Real(in, "vignetting coefficient", camera.vignettingCoef, kVignetting, error)) return malformed;
    if (!Real(in, "gamma", camera.gamma, kGamma, error)) return malformed;

    if (cal.fitOrder < 1 || cal.fitOrder > 3) {
        if (error) *error = "fit order " + std::to_string(cal.fitOrder) + " is not 1, 2 or 3";
        return CALparseStatus::BadFitOrder;
    }

    // The three formula lines and the two lines of the coefficient head.
    if (!in.Skip(5, "the coefficient rows", error)) return malformed;
    if (!CoefficientRows(in, cal, error)) return malformed;

    if (!in.Skip(1, "the dashed line below the coefficients", error)) return malformed;
    if (!RealPair(in, "mean O-C", "%lf +-%lf", cal.meanOC, cal.sigmaOC, kObservedMinusComputed, error))
        return malformed;
    if (!in.Skip(1, "the first magnitude formula", error)) return malformed;
    if (!Real(in, "photometric A", cal.A, kPhotometric, error)) return malformed;
    if (!Real(in, "photometric B", cal.B, kPhotometric, error)) return malformed;
    if (!in.Skip(1, "the second magnitude formula", error)) return malformed;
    if (!Real(in, "photometric C", cal.C, kPhotometric, error)) return malformed;
    if (!Real(in, "photometric D", cal.D, kPhotometric, error)) return malformed;

    // The vignetting formula and the table head; a file cut before its star table has no stars.
    if (in.Skip(3, "the star table", nullptr) && !StarRows(in, cal, error)) return malformed;
    return CALparseStatus::Ok;
}

}  // namespace common::cal
