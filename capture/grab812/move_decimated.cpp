/*
 * Rewrites one decimated track in place as a track of its full-resolution camera, using that
 * camera's CAL record. The identifying fields are rebuilt first. Then each segment's point is
 * scaled to full-resolution pixels and carried through the plate and the sidereal time to new sky
 * and horizon coordinates.
 */
#include "capture/grab812/move_decimated.h"

#include <cmath>

#include "common/ff/ff_file.h"
#include "common/cal/plate_model.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"

using common::astro::JulianDateTime;
using common::astro::RADec2AzimElev;
using common::astro::Standard2RADec;
using common::cal::CALrecord;
using common::cal::Polyxy2Standard;
using common::detections::FTPMeteorRecord;

namespace grab812 {
namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.017453292522222223;

}  // namespace

bool MoveDecimatedTrack(FTPMeteorRecord& t, int fullCamera, const CALrecord& cal, int interleave) {
    // The flag is checked before any field changes, so a refused track stays as it was.
    if (interleave < 0 || interleave > 2) return false;
    const auto name = common::ff::ParseFFName(t.ffName);
    // An FF name that cannot be parsed gives a first frame of 0 in the new name.
    const long firstFrame = name ? name->firstFrame : 0;
    t.camera = fullCamera;
    t.ffName = common::text::Format("FF_%06li_%04li%02li%02li_%02li%02li%02li_%03li_%07li.bin", static_cast<long>(fullCamera),
                                    static_cast<long>(t.year), static_cast<long>(t.month), static_cast<long>(t.day),
                                    static_cast<long>(t.hour), static_cast<long>(t.minute), static_cast<long>(t.second),
                                    static_cast<long>(t.millisecond), firstFrame);
    t.calName = cal.calName;
    // Speed and Hough distance are in pixels, so they grow by the same factor of 4 as the
    // coordinates.
    t.pixelsPerFrame *= 4.0;
    t.rho *= 4.0;
    const double jdff = JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    const double jdcal = JulianDateTime(cal.year, cal.month, cal.day, cal.hour, cal.minute, cal.second, cal.millisecond);
    const double fps = cal.frameRate;
    for (int32_t k = 0; k < t.segments; ++k) {
        const double f = t.frame[k];
        const bool whole = std::fabs(std::trunc(f) - f) < 0.001;
        // For example, column 10 becomes 41.5; with interleave 2, row 10 becomes 44 at a whole
        // frame and 40 at a half frame.
        t.column[k] = 4.0 * t.column[k] + 1.5;
        const double r = t.row[k];
        if (interleave == 0) t.row[k] = 4.0 * r + 1.5;
        else if (interleave == 1) t.row[k] = whole ? 4.0 * r : 4.0 * r + 4.0;
        else t.row[k] = whole ? 4.0 * r + 4.0 : 4.0 * r;

        double x = 0.0, y = 0.0;
        // The plate is fed the already scaled coordinates, as it belongs to the full-resolution
        // camera.
        Polyxy2Standard(cal, t.column[k], t.row[k], x, y);
        const double ra0 = cal.raCenterRad + (jdff - jdcal) * 6.300387726895508 + f * 7.292115424647578e-5 / fps;
        double ra = 0.0, dec = 0.0;
        Standard2RADec(x, y, ra0, cal.decCenterRad, ra, dec);

        // The frame's offset of f / fps seconds is added in days, so each point gets its own
        // sidereal time.
        const double d = f / fps / 86400.0 + jdff - 2451545.0;
        const double T = d / 36525.0;
        double lst = 280.46061837 + 360.98564736629 * d + 0.000387933 * T * T - T * T * T / 38710000.0 - cal.longitudeDeg;
        lst = std::fmod(lst, 360.0);
        // fmod keeps the sign, so -30 becomes 330.
        if (lst < 0.0) lst += 360.0;
        double az = 0.0, el = 0.0;
        RADec2AzimElev(ra, dec, cal.latitudeDeg * kRadiansPerDegree, lst * kRadiansPerDegree, az, el);
        t.ra[k] = ra * kDegreesPerRadian;
        t.dec[k] = dec * kDegreesPerRadian;
        t.azimuth[k] = az * kDegreesPerRadian;
        t.elevation[k] = el * kDegreesPerRadian;
        t.intensity[k] = 0;
    }
    return true;
}

}  // namespace grab812
