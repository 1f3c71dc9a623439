// Gaussian deviates by the polar method, drawn from the suite's 15-bit generator so that runs
// repeat exactly. Only the upper side is cut at +3 (a value below -3 is kept), as the tools
// that use it always did.
#include <cmath>
#include <mutex>

#include "common/numeric/gaussian_deviate.h"
#include "common/numeric/suite_random.h"

namespace common::numeric {

namespace {
std::mutex cacheLock;
bool haveCached = false;
double cached = 0.0;

double UniformSigned() { return 2.0 * SuiteRand() / 32767.0 - 1.0; }
}  // namespace

double GaussianDeviate(double scale) {
    std::lock_guard<std::mutex> guard(cacheLock);
    if (haveCached) {
        haveCached = false;
        return scale * cached;
    }
    double g1, g2;
    do {
        double u1, u2, s;
        do {
            u1 = UniformSigned();
            u2 = UniformSigned();
            s = u1 * u1 + u2 * u2;
        } while (s >= 1.0);
        double f = std::sqrt(-2.0 * std::log(s) / s);
        g1 = u1 * f;
        g2 = u2 * f;
    } while (g1 > 3.0 || g2 > 3.0);
    cached = g2;
    haveCached = true;
    return scale * g1;
}

}  // namespace common::numeric
