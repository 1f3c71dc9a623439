#pragma once
// Whether an automatic plate holds over the whole field, and not only for the stars that its
// outlier refinement kept.
//
// The refinement drops the stars that fit worst until the minimum count is left, so a start
// several pixels off can end with the stars of one corner, where the wrong pairs happened to
// agree, fitting a cubic that is right there and many pixels wrong elsewhere; its small mean
// O-C says nothing about the rest of the frame. The check projects the catalog through the new
// plate, pairs it with the found stars as the automatic pairing does, and counts in each image
// quadrant the pairs whose found star lies within kAgreementPixels of its prediction. A right
// plate predicts nearly every paired star there (over 93 % on simulated skies); where it is
// wrong, stars pair only at random within the pairing radius (sqrt 12 pixels), and few of those
// fall so close.
//
// The plate is confirmed when
//   - in every quadrant holding kQuadrantPairs pairs or more, kAgreeingPercent % of them agree
//     (a quadrant without stars, behind a roof or a tree, holds too few to count),
//   - at least the minimum star count of a valid calibration agrees with it,
//   - at least two quadrants hold kSpreadAgreeing agreeing pairs (not one corner of the sky),
//   - every quadrant with kSpreadAgreeing agreeing pairs holds kKeptPerQuarter of the fit's own
//     stars: the refinement never drops the last two stars of a quadrant, and a quadrant left
//     with those two was fitted from the others, a pixel or more off though its pairs agree.
#include <string>

#include "lib/calibration/cal_context.h"

namespace calibration {

constexpr double kAgreementPixels = 1.5;
constexpr int kSpreadAgreeing = 10;
constexpr int kQuadrantPairs = 10;
constexpr int kAgreeingPercent = 80;
constexpr int kKeptPerQuarter = 3;
// A fit needs this many stars per fitted term, so that its O-C measures something: ten stars
// fit the ten terms of a cubic exactly, whatever they are.
constexpr int kStarsPerTerm = 3;

// The least star count that a fit of the order may end with: the caller's minimum, but never
// fewer than kStarsPerTerm per term (30 for a cubic).
int LeastStarsForFit(int fitOrder, int minStars);

struct PlateCheck {
    int pairs[4] = {0, 0, 0, 0};     // per quadrant (as the refinement numbers them)
    int agreeing[4] = {0, 0, 0, 0};
    bool confirmed = false;
    std::string why;                 // what failed, for the console and the log
};

// Projects the context's catalog through the plate about its own centre, pairs it with the found
// stars and judges it, with the plate's own stars, as above. Leaves the catalog's projection at
// the plate's.
PlateCheck CheckPlateOverTheField(CalContext& ctx, common::cal::CALrecord& plate, int minStars);

}  // namespace calibration
