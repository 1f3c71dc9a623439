// Standard deviations of an orbit from 100 trials about the nominal trajectory solution.
#include <cmath>
#include <cstdio>

#include "common/astro/time_coords.h"
#include "common/numeric/gaussian_deviate.h"
#include "tools/heliofit/orbit.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::SolarLongitude;

namespace heliofit {
namespace {

// The sigmas divide by Trials - 1, so this must stay above 1.
constexpr int Trials = 100;
constexpr double DegToRad = M_PI / 180.0;

// The difference folded by whole periods into -period/2..period/2.
double FoldedDifference(double trial, double nominal, double period) {
    // For period 2π, trial 0.1 and nominal 6.2 give -6.1 here, which the second test raises to
    // about 0.18, the short way round.
    double d = std::fmod(trial - nominal, period);
    if (d > period / 2.0) d -= period;
    if (d < -period / 2.0) d += period;
    return d;
}

}  // namespace

void OrbitMonteCarlo(const TrajectorySolution& nominal, const TrajectorySigmas& sigmas,
                     OrbitRecord& orbit, OrbitRecord& orbitSigmas) {
    // Every trial is measured against this nominal orbit. It is also what the caller receives, not
    // the mean of the trials.
    orbit = ComputeOrbit(nominal);
    OrbitRecord sums;

    for (int trial = 0; trial < Trials; ++trial) {
        // Each trial starts from the nominal solution and adds one Gaussian draw per field, scaled
        // by that field's sigma. The two dates get separate draws.
        TrajectorySolution drawn = nominal;
        drawn.jdUTC += common::numeric::GaussianDeviate(sigmas.jdUTC);
        drawn.jdTT += common::numeric::GaussianDeviate(sigmas.jdTT);
        drawn.ra += common::numeric::GaussianDeviate(sigmas.ra);
        drawn.dec += common::numeric::GaussianDeviate(sigmas.dec);
        drawn.speed += common::numeric::GaussianDeviate(sigmas.speed);
        drawn.latitude += common::numeric::GaussianDeviate(sigmas.latitude);
        drawn.longitude += common::numeric::GaussianDeviate(sigmas.longitude);
        drawn.height += common::numeric::GaussianDeviate(sigmas.height);
        OrbitRecord t = ComputeOrbit(drawn);

        // A trial on the other side of the ecliptic meets it at the other node: the same orbit
        // has its node and perihelion argument half a turn round.
        if ((t.betaHelio > 0.0 && orbit.betaHelio < 0.0) ||
            (t.betaHelio < 0.0 && orbit.betaHelio > 0.0)) {
            // The shifted angles may pass a full turn; the fmod in FoldedDifference brings their
            // differences back before squaring.
            t.perihelionArgument += M_PI;
            t.node += M_PI;
        }

        const double turn = 2.0 * M_PI;
        // Squared deviations from the nominal orbit, not from the mean of the trials, are
        // accumulated.
        auto add = [](double& sum, double d) { sum += d * d; };
        add(sums.raGeo, FoldedDifference(t.raGeo, orbit.raGeo, turn));
        add(sums.decGeo, FoldedDifference(t.decGeo, orbit.decGeo, turn));
        add(sums.vGeo, t.vGeo - orbit.vGeo);
        add(sums.vHelio, t.vHelio - orbit.vHelio);
        add(sums.lambdaGeo, FoldedDifference(t.lambdaGeo, orbit.lambdaGeo, turn));
        add(sums.betaGeo, FoldedDifference(t.betaGeo, orbit.betaGeo, turn));
        add(sums.lambdaHelio, FoldedDifference(t.lambdaHelio, orbit.lambdaHelio, turn));
        add(sums.betaHelio, FoldedDifference(t.betaHelio, orbit.betaHelio, turn));
        add(sums.inverseA, t.inverseA - orbit.inverseA);
        add(sums.e, t.e - orbit.e);
        add(sums.q, t.q - orbit.q);
        // The inclination is folded with a period of half a turn, unlike the other angles.
        add(sums.inclination, FoldedDifference(t.inclination, orbit.inclination, M_PI));
        add(sums.perihelionArgument,
            FoldedDifference(t.perihelionArgument, orbit.perihelionArgument, turn));
        add(sums.node, FoldedDifference(t.node, orbit.node, turn));
        add(sums.perihelionLongitude,
            FoldedDifference(t.perihelionLongitude, orbit.perihelionLongitude, turn));

        // One line per trial. The angles are printed in degrees (57.296 per radian), a in
        // astronomical units from 1/inverseA, and vGeo and e as they are.
        os::ConsoleWrite(common::text::Format(
            "%7.2lf %7.2lf %7.2lf %7.2lf %7.2lf %7.2lf %7.2lf %7.2lf %7.2lf\n", t.raGeo * 57.296, t.decGeo * 57.296,
            t.vGeo, 1.0 / t.inverseA / AstronomicalUnitKm, t.e, t.inclination * 57.296, t.perihelionArgument * 57.296,
            t.node * 57.296, t.perihelionLongitude * 57.296));
    }

    // With all 100 trials off by 0.01, a sigma is sqrt(100 × 0.0001 / 99), about 0.01005.
    auto sigma = [](double sum) { return std::sqrt(sum / (Trials - 1)); };
    // Cleared first so that nothing from the caller's record survives in an unset place.
    orbitSigmas = OrbitRecord{};
    orbitSigmas.raGeo = sigma(sums.raGeo);
    orbitSigmas.decGeo = sigma(sums.decGeo);
    orbitSigmas.vGeo = sigma(sums.vGeo);
    orbitSigmas.vHelio = sigma(sums.vHelio);
    orbitSigmas.lambdaGeo = sigma(sums.lambdaGeo);
    orbitSigmas.betaGeo = sigma(sums.betaGeo);
    orbitSigmas.lambdaHelio = sigma(sums.lambdaHelio);
    orbitSigmas.betaHelio = sigma(sums.betaHelio);
    orbitSigmas.inverseA = sigma(sums.inverseA);
    orbitSigmas.e = sigma(sums.e);
    orbitSigmas.q = sigma(sums.q);
    orbitSigmas.inclination = sigma(sums.inclination);
    orbitSigmas.perihelionArgument = sigma(sums.perihelionArgument);
    orbitSigmas.node = sigma(sums.node);
    orbitSigmas.perihelionLongitude = sigma(sums.perihelionLongitude);
    // This place uses only the nominal UTC date, not the trials. SolarLongitude's degrees are
    // converted to radians.
    orbitSigmas.solarLongitude =
        (SolarLongitude(nominal.jdUTC + 10.0 / 86400.0) -
         SolarLongitude(nominal.jdUTC)) * DegToRad;
    // Only inverseA gets a spread from the trials; the a place stays 0.
    orbitSigmas.a = 0.0;
}

}  // namespace heliofit
