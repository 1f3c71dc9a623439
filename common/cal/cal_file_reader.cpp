// Reading the CAL file text, line by line, in the writer's order.
//
// Each value line is "label = value": the label is skipped up to its "=", so the order of the
// lines is the format. Empty lines are passed over, as the file has them between its blocks.
// Every scan takes a whole line, so a value that is empty or does not scan can never pull the
// next line in and shift the values after it. A number that scans as "nan" or "inf" (or
// overflows to it) is damage like any other: no CAL value can be infinite, and one taken as it
// stands puts every sky position of the camera at nan.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "common/cal/cal_file.h"

namespace common::cal {

namespace {

constexpr const char* kTerms[10] = {"1", "x", "y", "xx", "xy", "yy", "xxx", "xxy", "xyy", "yyy"};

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
    return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                              "\" is not a finite number");
}

// One labelled real ("%[^=]= %lf").
bool Real(LineCursor& in, const char* what, double& out, std::string* error) {
    std::string value;
    if (!in.Value(what, value, error)) return false;
    if (std::sscanf(value.c_str(), "%lf", &out) != 1)
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" is not a number");
    if (!std::isfinite(out)) return NotFinite(in, what, value, error);
    return true;
}

template <typename T>
bool Finite(const T* value) {
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(*value);
    return true;
}

bool Int(LineCursor& in, const char* what, int32_t& out, std::string* error) {
    std::string value;
    if (!in.Value(what, value, error)) return false;
    long v = 0;
    if (std::sscanf(value.c_str(), "%ld", &v) != 1)
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" is not a whole number");
    out = static_cast<int32_t>(v);
    return true;
}

// A labelled value of several fields, scanned with a fixed format.
template <typename... T>
bool Fields(LineCursor& in, const char* what, const char* format, std::string* error, T*... out) {
    std::string value;
    if (!in.Value(what, value, error)) return false;
    if (std::sscanf(value.c_str(), format, out...) != static_cast<int>(sizeof...(T)))
        return in.Fail(error, in.ValueLine() + "the " + what + " value \"" + Trimmed(value) +
                                  "\" does not scan");
    if (!(Finite(out) && ...)) return NotFinite(in, what, value, error);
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

bool CoefficientRows(LineCursor& in, CALrecord& cal, std::string* error) {
    int terms = cal.fitOrder == 3 ? 10 : cal.fitOrder == 2 ? 6 : 3;
    for (int k = 0; k < terms; ++k) {
        const std::string* line = in.Peek();
        // A row under another label leaves its coefficients as they were; reading goes on here.
        if (!line || FirstWord(*line) != kTerms[k]) continue;
        size_t at = line->find(kTerms[k]) + std::string(kTerms[k]).size();
        double x = 0.0, y = 0.0;
        if (std::sscanf(line->c_str() + at, "%le%le", &x, &y) != 2)
            return in.Fail(error, "line " + std::to_string(in.LineNumber()) + ": the coefficient row \"" +
                                      Trimmed(*line) + "\" does not scan");
        if (!std::isfinite(x) || !std::isfinite(y))
            return in.Fail(error, "line " + std::to_string(in.LineNumber()) + ": the coefficient row \"" +
                                      Trimmed(*line) + "\" holds a value that is not a finite number");
        cal.Xcoef[k] = x;
        cal.Ycoef[k] = y;
        in.Take();
    }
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
        for (double v : {s.ra, s.dec, s.row, s.col, s.V, s.BV, s.R, s.I, s.logInt, s.logVig, s.logFlux, s.oc})
            if (!std::isfinite(v))
                return in.Fail(error, "line " + std::to_string(in.LineNumber()) + ": star row " +
                                          std::to_string(index) + " holds a value that is not a finite number");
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

    if (!Int(in, "camera number", cal.camera, error)) return malformed;
    if (!Fields(in, "calibration date", "%2d/%2d/%4d", error, &cal.month, &cal.day, &cal.year))
        return malformed;
    if (!Fields(in, "calibration time", "%2d:%2d:%2d.%3d", error, &cal.hour, &cal.minute,
                &cal.second, &cal.millisecond))
        return malformed;
    if (!Real(in, "longitude", cal.longitudeDeg, error)) return malformed;
    if (!Real(in, "latitude", cal.latitudeDeg, error)) return malformed;
    if (!Real(in, "height", cal.heightKm, error)) return malformed;
    if (!Fields(in, "FOV dimension", "%lf x %lf", error, &cal.fovHeightDeg, &cal.fovWidthDeg))
        return malformed;
    if (!Real(in, "plate scale", cal.plateScaleArcmin, error)) return malformed;
    if (!Real(in, "plate roll", cal.plateRollDeg, error)) return malformed;
    if (!Real(in, "camera tilt", cal.cameraTiltDeg, error)) return malformed;
    if (!Real(in, "frame rate", cal.frameRate, error)) return malformed;
    if (!Real(in, "centre RA", cal.raCenterDeg, error)) return malformed;
    if (!Real(in, "centre Dec", cal.decCenterDeg, error)) return malformed;
    if (!Real(in, "centre azimuth", cal.azimCenterDeg, error)) return malformed;
    if (!Real(in, "centre elevation", cal.elevCenterDeg, error)) return malformed;
    if (!Real(in, "colcen", cal.colcen, error)) return malformed;
    if (!Real(in, "rowcen", cal.rowcen, error)) return malformed;
    if (!Int(in, "fit order", cal.fitOrder, error)) return malformed;

    if (!Text(in, "camera description", camera.cameraDescription, error)) return malformed;
    if (!Text(in, "lens description", camera.lensDescription, error)) return malformed;
    if (!Real(in, "focal length", camera.focalLength, error)) return malformed;
    if (!Real(in, "focal ratio", camera.focalRatio, error)) return malformed;
    if (!Real(in, "pixel pitch H", camera.pixelPitchH, error)) return malformed;
    if (!Real(in, "pixel pitch V", camera.pixelPitchV, error)) return malformed;
    if (!Real(in, "spectral response B", camera.spectralB, error)) return malformed;
    if (!Real(in, "spectral response V", camera.spectralV, error)) return malformed;
    if (!Real(in, "spectral response R", camera.spectralR, error)) return malformed;
    if (!Real(in, "spectral response I", camera.spectralI, error)) return malformed;
    if (!Real(in, "vignetting coefficient", camera.vignettingCoef, error)) return malformed;
    if (!Real(in, "gamma", camera.gamma, error)) return malformed;

    if (cal.fitOrder < 1 || cal.fitOrder > 3) {
        if (error) *error = "fit order " + std::to_string(cal.fitOrder) + " is not 1, 2 or 3";
        return CALparseStatus::BadFitOrder;
    }

    // The three formula lines and the two lines of the coefficient head.
    if (!in.Skip(5, "the coefficient rows", error)) return malformed;
    if (!CoefficientRows(in, cal, error)) return malformed;

    if (!in.Skip(1, "the dashed line below the coefficients", error)) return malformed;
    if (!Fields(in, "mean O-C", "%lf +-%lf", error, &cal.meanOC, &cal.sigmaOC)) return malformed;
    if (!in.Skip(1, "the first magnitude formula", error)) return malformed;
    if (!Real(in, "photometric A", cal.A, error)) return malformed;
    if (!Real(in, "photometric B", cal.B, error)) return malformed;
    if (!in.Skip(1, "the second magnitude formula", error)) return malformed;
    if (!Real(in, "photometric C", cal.C, error)) return malformed;
    if (!Real(in, "photometric D", cal.D, error)) return malformed;

    // The vignetting formula and the table head; a file cut before its star table has no stars.
    if (in.Skip(3, "the star table", nullptr) && !StarRows(in, cal, error)) return malformed;
    return CALparseStatus::Ok;
}

}  // namespace common::cal
