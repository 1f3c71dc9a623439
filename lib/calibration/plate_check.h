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
// Pairs that agree show where the plate is right; they cannot show it where clouds, a roof or a
// tree leave the frame without stars, and there a cubic fitted to the rest extrapolates: a
// cubic over half the sky can be pixels wrong over the other half although every pair agrees.
// So the plate must first rest on its own stars over the whole frame. Its uncertainty gain at a
// point is how many times less sure the least-squares fit is there than on average at its own
// stars (the square root of the fit's leverage at the point over its mean leverage at the stars,
// which depends on where the stars lie, not on how many there are): about 1 among the stars, 2
// to 7 at the corners of a clear sky, 20 and more over a third of the frame without stars. At
// every point of a grid over the frame it must be at most kMostUncertaintyGain. A polynomial
// follows a star that lies far out on its own, right or not, and carries it on past the star: on
// a sparse sky under patches of cloud such a star (one found against the cleared edge of the
// image, its centroid cut, or one paired by chance) made a cubic pixels wrong beyond it that its
// own stars seemed to cover. So a star counts for the cover only where what the other stars say
// of it holds over the frame: the fit of the others misses it by some pixels, and leaving it out
// moves the fit at every point by that times the weight the fit gives the star there, which grows
// past the star the farther the fit reaches; nowhere may that be over kMostStarInfluencePixels. A
// right star far out on its own that the others predict well still covers its corner of a clear
// sky. Such stars carry the cover on past the others, but not over a part of the frame that the
// others leave bare: without the stars that the fit rests on far more than on the others (leverage
// over kHighLeverageTimes the mean, the regression's usual bound), the gain must stay within
// kMostGainOfTheOthers. On sparse skies under patches of cloud, cubics through a few lone stars
// each borne out by the others were still a pixel or three wrong beyond them. A plate that
// keeps another plate's shape (Calibrate_KeepingShape) fits four numbers, which stars over a
// part of the frame hold over the whole (a gain of 2 to 4). Such a plate carries its misfit where
// its stars are out into the empty part of the frame, grown by its gain there: the mean O-C of
// its stars (in pixels) times its largest gain must stay within kMostCarriedMisfitPixels. The
// shape of a right lens fits right pairs to their centroids' noise; a plate drawn off by wrong
// pairs, or a lens whose shape changed, misses them by more.
//
// Its own stars cannot show on their own that the shape is the lens's: where a lens was refocused
// or exchanged, the kept shape misses most the stars farthest out, and its refinement drops just
// those, ending with stars near the centre that it fits well. So such a plate is also judged on
// the stars of the whole clear part out to its edge. They are paired through the plate itself,
// with the pairing radius, which holds the stars of a lens whose shape changed by a pixel or two
// there; a cubic (free to follow the lens where the stars are) fitted over them, and again over
// all the stars that it pairs and predicts within kAgreementPixels (one outlier pass each),
// follows the lens out to the edge of the clear part. Not the cubic of the same pass: when the
// start was a few tenths of a degree off or turned, that cubic was refined from pairs the start
// bent, is pixels wrong at the edge of its stars, and vouches there for stars paired by chance; a
// cubic over those lay 0.6 to 3.5 pixels (rms) from the lens at its outer stars, and refused
// plates right within a few tenths of a pixel. Stars found against the cleared edge of the image
// are left out of it: their centroids lie up to three pixels short of the star, all the same way
// along an edge, and bend the cubic there together. At the outer quarter of the stars, which show
// the shape most, the plate must lie as near what the other stars say of the lens as a right
// shape does. At each star that is the cubic fitted without it, so that a star far out on its own,
// which the cubic follows, judges nothing by itself; that fit is less sure there, by its
// uncertainty sigma^2 h / (1 - h) (sigma^2 the cubic's mean squared residual, h the star's
// leverage). The plate's distance from it, over kMostShapeMisfitPixels widened by that
// uncertainty, must be at most 1 (root mean square): a right shape lies a tenth of a pixel or so
// from it where the stars are dense; a lens whose distortion changed by a quarter, some 0.5 pixels
// and more, with a plate a pixel or more wrong at the corners. On a sparse sky the outermost
// stars stand alone (h up to 0.9): a cubic over them lay 0.5 pixels (rms) from a right shape.
//
// The plate is confirmed when
//   - its stars cover the field as above, and a plate that keeps a shape carries no more misfit,
//     neither from its own stars nor from those of the clear sky,
//   - in every quadrant holding kQuadrantPairs pairs or more, kAgreeingPercent % of them agree
//     (a quadrant without stars, behind a roof or a tree, holds too few to count),
//   - at least the minimum star count of a valid calibration agrees with it,
//   - at least two quadrants hold kSpreadAgreeing agreeing pairs (not one corner of the sky),
//   - for a polynomial fit, every quadrant with kSpreadAgreeing agreeing pairs holds
//     kKeptPerQuarter of the fit's own stars: the refinement never drops the last two stars of a
//     quadrant, and a quadrant left with those two was fitted from the others, a pixel or more
//     off though its pairs agree.
#include <string>

#include "lib/calibration/cal_context.h"

namespace calibration {

constexpr double kAgreementPixels = 1.5;
constexpr double kMostUncertaintyGain = 8.0;
constexpr double kMostStarInfluencePixels = 1.0;
constexpr double kHighLeverageTimes = 3.0;
constexpr double kMostGainOfTheOthers = 16.0;
constexpr double kMostCarriedMisfitPixels = 0.5;
constexpr double kMostShapeMisfitPixels = 0.3;
constexpr int kOuterShare = 4;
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

// Where over the frame the plate's own stars hold its fit least, and how little: the largest
// uncertainty gain over a 17 x 13 grid spanning the whole frame, and its pixel. keptShape is the
// shape the fit kept (Calibrate_KeepingShape), or null for a polynomial fit of the plate's order.
// Infinite when the stars cannot fix the fit at all.
struct FieldCover {
    double gain = 0.0;
    double col = 0.0, row = 0.0;
    int notBorneOut = 0;  // stars of a polynomial fit left out: the others do not bear them out, or the edge cut them
    // The same without the stars far out on their own (a polynomial fit's), and how many those are.
    double othersGain = 0.0;
    double othersCol = 0.0, othersRow = 0.0;
    int lone = 0;
    bool Covered() const { return gain <= kMostUncertaintyGain && othersGain <= kMostGainOfTheOthers; }
};
FieldCover StarsCoverTheField(const common::cal::CALrecord& plate, const common::cal::CALrecord* keptShape = nullptr);

struct PlateCheck {
    int pairs[4] = {0, 0, 0, 0};     // per quadrant (as the refinement numbers them)
    int agreeing[4] = {0, 0, 0, 0};
    FieldCover cover;
    bool shapeMisfit = false;        // the kept shape does not fit the stars
    bool confirmed = false;
    std::string why;                 // what failed, for the console and the log
};

// How many stars of `better`, a fit of pairs made through the plate, the plate misses by more than
// kAgreementPixels where `better` predicts them within that: stars that show the plate wrong.
int StarsThePlateMisses(const common::cal::CALrecord& plate, const common::cal::CALrecord& better);

// Projects the context's catalog through the plate about its own centre, pairs it with the found
// stars and judges it, with the plate's own stars, as above. Leaves the catalog's projection at
// the plate's. keptShape as for StarsCoverTheField; with it, overTheClearSky also judges the kept
// shape on the stars of the clear sky.
PlateCheck CheckPlateOverTheField(CalContext& ctx, common::cal::CALrecord& plate, int minStars,
                                  const common::cal::CALrecord* keptShape = nullptr, bool overTheClearSky = false);

}  // namespace calibration
