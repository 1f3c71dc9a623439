// Reading a CAL file from disk into the plate record, ready for use.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "base/fatal.h"

using common::astro::LatLonHeight2ECEF;

namespace common::cal {

namespace {

// The bare file name, whichever separator the path was written with.
std::string BaseName(const std::string& path) {
    // A path with no separator is returned whole; one ending in a separator gives an empty name.
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Why a CAL file could not be read.
enum class ReadFailure { None, CannotOpen, Damaged, BadFitOrder };

// Reads the whole file into memory, parses it, then derives the radian, radius and inverse fields.
// On failure it sets *error itself only for a failed read; the callers build the other messages.
ReadFailure ReadCALrecordInto(const std::string& path, CALrecord& cal, CALcameraParameters& camera,
                              std::string* error) {
    std::ifstream file(path, std::ios::binary);
    // No reason text is written: the caller's message names only the path.
    if (!file) return ReadFailure::CannotOpen;
    std::stringstream text;
    text << file.rdbuf();
    // bad() catches an I/O error during the copy; an empty file passes here and is left to the
    // parser.
    if (file.bad()) {
        *error = "the file cannot be read";
        return ReadFailure::Damaged;
    }

    switch (ParseCALtext(text.str(), cal, camera, error)) {
    case CALparseStatus::Ok:
        break;
    case CALparseStatus::BadFitOrder:
        return ReadFailure::BadFitOrder;
    case CALparseStatus::Malformed:
        return ReadFailure::Damaged;
    }

    // The path and name are set only after a successful parse, so a failed read leaves them as
    // they were.
    cal.calPath = path;
    cal.calName = BaseName(path);

    double x = 0.0, y = 0.0, z = 0.0;
    // The longitude is passed with its sign flipped. siteRadiusKm is the distance of the resulting
    // Earth-centred point from the origin.
    LatLonHeight2ECEF(cal.latitudeDeg, -cal.longitudeDeg, cal.heightKm, x, y, z);
    cal.siteRadiusKm = std::sqrt(x * x + y * y + z * z);

    // 57.29577951 is degrees per radian. The plate scale goes arcmin to degrees to radians, so 3
    // arcmin gives 0.05 degrees, about 8.73e-4 rad.
    cal.plateRollRad = cal.plateRollDeg / 57.29577951;
    cal.raCenterRad = cal.raCenterDeg / 57.29577951;
    cal.decCenterRad = cal.decCenterDeg / 57.29577951;
    cal.plateScaleRad = cal.plateScaleArcmin / 60.0 / 57.29577951;
    cal.tangentOffsetX = 0.0;
    cal.tangentOffsetY = 0.0;
    // Runs last, once the centre and coefficients are in place, so Standard2Polyxy finds a valid
    // inverse and does not refit.
    Compute_Inverse_Poly(cal);
    return ReadFailure::None;
}

}  // namespace

// Every failure case ends in FatalExit, so the switch has no path that returns with a bad record.
void ReadCALrecord(const std::string& path, CALrecord& cal, CALcameraParameters& camera) {
    std::string error;
    switch (ReadCALrecordInto(path, cal, camera, &error)) {
    case ReadFailure::None:
        return;
    case ReadFailure::CannotOpen: {
        char message[600];
        std::snprintf(message, sizeof message, " Cannot open calibration file %s for reading ",
                      path.c_str());
        os::FatalExit(message, 1, 10.0);
    }
    case ReadFailure::BadFitOrder: {
        char message[128];
        std::snprintf(message, sizeof message, " fitorder %li is not implemented in ReadCALfile",
                      static_cast<long>(cal.fitOrder));
        os::FatalExit(message, 1, 10.0);
    }
    case ReadFailure::Damaged:
        os::FatalExit(" Calibration file " + path + " is damaged: " + error + " ", 1, 10.0);
    }
}

// On failure both records are reset to defaults so no half-parsed value reaches the caller. A null
// error pointer just drops the message.
bool TryReadCALrecord(const std::string& path, CALrecord& cal, CALcameraParameters& camera,
                      std::string* error) {
    std::string reason;
    ReadFailure failure = ReadCALrecordInto(path, cal, camera, &reason);
    if (failure == ReadFailure::None) return true;
    std::string message;
    switch (failure) {
    case ReadFailure::CannotOpen:
        message = "Cannot open calibration file " + path + " for reading";
        break;
    case ReadFailure::BadFitOrder:
        message = "Calibration file " + path + " has fit order " + std::to_string(cal.fitOrder) +
                  ", outside 1..3";
        break;
    default:
        message = "Calibration file " + path + " is damaged: " + reason;
        break;
    }
    cal = CALrecord{};
    camera = CALcameraParameters{};
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace common::cal
