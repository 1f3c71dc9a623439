/*
 * Checks one catalog line and turns it into a star, or classes it as blank or damaged, and reports
 * how many damaged lines a reader skipped.
 */
#include "common/cal/star_catalog_lines.h"
#include "common/astro/angle_range.h"
#include "base/console.h"
#include "common/text/format.h"

#include <cstdio>

namespace common::cal {

namespace {

bool IsMagnitude(double m) { return m >= kBrightestCatalogMagnitude && m <= kFaintestCatalogMagnitude; }

}  // namespace

StarCatalogLineKind ParseStarCatalogLine(const std::string& line, StarCatalogLine& star) {
    // An empty or all-blank line is Blank rather than Damaged, so it is not counted as skipped.
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) return StarCatalogLineKind::Blank;
    StarCatalogLine s;
    // All six numbers must scan; text after the sixth is ignored.
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf", &s.ra, &s.dec, &s.V, &s.BV, &s.R, &s.I) != 6)
        return StarCatalogLineKind::Damaged;
    // The comparisons are false for nan, so a nan fails them as an infinity does.
    if (!common::astro::ReduceWrittenDegrees(s.ra, s.ra) || !(std::fabs(s.dec) <= 90.0))
        return StarCatalogLineKind::Damaged;
    if (!IsMagnitude(s.V) || !IsMagnitude(s.BV) || !IsMagnitude(s.R) || !IsMagnitude(s.I))
        return StarCatalogLineKind::Damaged;
    // The star is written only when every check passes, so a rejected line leaves the caller's
    // value untouched.
    star = s;
    return StarCatalogLineKind::Star;
}

void PrintSkippedStarCatalogLines(int skipped) {
    if (skipped > 0)
        os::ConsoleWrite(common::text::Format(" Skipped %d catalog lines that do not hold six numbers of a star\n", skipped));
}

}  // namespace common::cal
