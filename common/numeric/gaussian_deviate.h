#pragma once
// Normal deviates from the suite's own pseudo-random sequence, so that runs repeat exactly.

namespace common::numeric {

// scale times a standard normal deviate (polar method, from the suite's 15-bit generator,
// one value cached; only values above +3 are drawn again).
double GaussianDeviate(double scale);

}  // namespace common::numeric
