// The orbit table: a two-line heading, a rule and one data line.
#include <cmath>

#include "common/text/text_lines.h"
#include "tools/heliofit/heliofit_run.h"

namespace heliofit {
namespace {

// Turns the radians held in OrbitRecord angles into the degrees the table prints; speeds, e and
// the AU-scaled fields are not multiplied by it.
constexpr double DegPerRad = 180.0 / M_PI;
// Printed with %3.1lf at the head of the first heading line, giving "Ver2.3", the prefix the tests
// look for.
constexpr double TableVersion = 2.3;

}  // namespace

// Zero-pads every field so the names sort by time; e.g. 2002-08-12 23:59:12.345 gives
// Orbit_20020812_235912_345.txt.
std::string OrbitFileName(const TrajectoryTime& t) {
    return common::text::Format("Orbit_%04d%02d%02d_%02d%02d%02d_%03d.txt", t.year, t.month, t.day,
                                t.hour, t.minute, t.second, t.millisecond);
}

// Puts the nominal orbit o beside its sigmas s, each value column followed by the same field of s,
// except a, which has no sigma, and the solar longitude, whose "+10sec" column holds
// s.solarLongitude, read by the tests as the Sun's motion over ten seconds.
std::string OrbitTable(const TrajectoryTime& t, const OrbitRecord& o, const OrbitRecord& s) {
    std::string table = common::text::Format(
        "Ver%3.1lf  Observed   Beg Time      RAgeo   +/-    DECgeo   +/-      Vgeo   +/-   LambGeo   +/-   BetaGeo   +/-        Vh   +/-   LambHel   +/-   BetaHel   +/-     SolLong   +10sec         q    +/-       1/a   +/-    a-semi      ecc   +/-      incl   +/-         w   +/-      Node   +/-        Pi   +/-    Cameras\n",
        TableVersion);
    table +=
        "Number    Date        UT           deg  sigma      deg  sigma   km/sec  sigma      deg  sigma      deg  sigma   km/sec  sigma      deg  sigma      deg  sigma        deg    delta        AU   sigma     1/AU  sigma       AU           sigma      deg  sigma      deg  sigma      deg  sigma      deg  sigma   Contributing\n";
    table +=
        "------ ---------- ----------- -------- ------ -------- ------ -------- ------ -------- ------ -------- ------ -------- ------ -------- ------ -------- ------ ---------- -------- --------- ------- -------- ------ -------- -------- ------ -------- ------ -------- ------ -------- ------ -------- ------  --------------------\n";
    // q and a are divided by the kilometre length of the AU and 1/a is multiplied by it, so km
    // become AU and 1/km become 1/AU.
    const double au = AstronomicalUnitKm;
    // The clock shows hundredths by integer division of the milliseconds, which truncates: 345 ms
    // prints as .34. After the 7 date and time fields come 33 numbers.
    table += common::text::Format(
        "00001  %04li-%02li-%02li %02li:%02li:%02li.%02li %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %8.3lf %6.3lf %10.6lf %8.6lf %9.5lf %7.5lf %8.4lf %6.4lf %8.4lf %8.4lf %6.4lf %8.3lf %6.3lf %8.3lf %6.3lf %8.4lf %6.4lf %8.3lf %6.3lf\n",
        long(t.year), long(t.month), long(t.day), long(t.hour), long(t.minute), long(t.second),
        long(t.millisecond / 10), o.raGeo * DegPerRad, s.raGeo * DegPerRad,
        o.decGeo * DegPerRad, s.decGeo * DegPerRad, o.vGeo, s.vGeo, o.lambdaGeo * DegPerRad,
        s.lambdaGeo * DegPerRad, o.betaGeo * DegPerRad, s.betaGeo * DegPerRad, o.vHelio,
        s.vHelio, o.lambdaHelio * DegPerRad, s.lambdaHelio * DegPerRad,
        o.betaHelio * DegPerRad, s.betaHelio * DegPerRad, o.solarLongitude * DegPerRad,
        s.solarLongitude * DegPerRad, o.q / au, s.q / au, o.inverseA * au, s.inverseA * au,
        o.a / au, o.e, s.e, o.inclination * DegPerRad, s.inclination * DegPerRad,
        o.perihelionArgument * DegPerRad, s.perihelionArgument * DegPerRad,
        o.node * DegPerRad, s.node * DegPerRad, o.perihelionLongitude * DegPerRad,
        s.perihelionLongitude * DegPerRad);
    return table;
}

}  // namespace heliofit
