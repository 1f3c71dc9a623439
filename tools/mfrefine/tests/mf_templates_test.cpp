// The matched filter's templates, field pairs, line fit and file names, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "tools/mfrefine/mf_costs.h"
#include "tools/mfrefine/mf_refine_track.h"
#include "tools/mfrefine/mf_templates.h"
#include "tools/mfrefine/mfrefine_run.h"

using common::detections::FTPMeteorRecord;

namespace mfrefine {
namespace {

// Pixel indices in these tests are flat, row * kShape.cols + column, so every index check below
// depends on this shape's column count.
constexpr ImageShape kShape{100, 120};
// Frame time at 25 frames per second: a rate of 250 px/s spans 250 * 0.04 = 10 px in one frame.
constexpr double kDt = 1.0 / 25.0;

// Compares bit patterns rather than values, so two weights pass only if they are identical to the
// last bit; unlike ==, it tells 0.0 from -0.0 and lets a nan equal itself.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RationalErfTest, FollowsTheErrorFunctionAndIsOdd) {
    // The arguments cover negatives, zero, a tiny value and the flat tail at 5. Each must stay
    // within 1.5e-7 of std::erf, while the oddness check is exact rather than near, and zero is
    // left out of it.
    for (double x : {-3.0, -1.2, -0.3, 0.0, 1e-9, 0.25, 0.7, 1.0, 2.2, 5.0}) {
        EXPECT_NEAR(RationalErf(x), std::erf(x), 1.5e-7) << x;
        if (x != 0.0) {
            EXPECT_EQ(RationalErf(-x), -RationalErf(x)) << x;
        }
    }
}

TEST(GaussianPSFTest, SumsToOneWithHalfMaximumAtSigma) {
    const std::vector<double> k = GaussianPSF(5, 1.2);
    ASSERT_EQ(k.size(), 25u);
    double sum = 0;
    for (double w : k) sum += w;
    // The 25 weights must sum to 1. The ratio check after this one expects the centre over its
    // right neighbour to be exp(ln 2 / 1.2²), so the weight falls to half at a distance of 1.2 px,
    // the second argument.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Row offset outer: index (r + 2) * 5 + (c + 2); the centre is the largest.
    EXPECT_NEAR(k[12] / k[12 + 1], std::exp(0.69314718 / 1.44), 1e-12);
    // Index 7 is (row -1, col 0) = 1 * 5 + 2 and index 11 is (0, -1) = 2 * 5 + 1; 0 and 24 are
    // opposite corners, so the kernel must be symmetric to the bit.
    EXPECT_EQ(k[7], k[11]);  // (-1, 0) and (0, -1)
    EXPECT_EQ(k[0], k[24]);
}

// One expected template: its pixels as (row, column) in the order the template lists them, and how
// many trailing entries must carry weight 0 instead of 1.
struct LineCase {
    const char* name;
    Motion motion;
    std::vector<std::pair<int, int>> pixels;  // (row, col) in order
    int zeroWeights = 0;                      // the last ones have weight 0
};

TEST(GenerateMFtemplateTest, ListsOnePixelPerStepAlongTheMajorAxis) {
    // Motion is {row, column, row rate, column rate} in px/s. Going up at 100 px/s is 4 px per
    // frame, so n = 2, yet the rows are still listed upward from 48. In the clipped case the
    // streak spans columns -1 to 3; -1 falls off the image, so column 4 is added with weight 0 and
    // the count stays 5.
    const LineCase cases[] = {
        {"zero rates: the one pixel", {40.4, 60.6, 0.0, 0.0}, {{40, 61}}},
        {"zero rates outside the image", {-3.0, 60.0, 0.0, 0.0}, {}},
        // 250 px/s at 25 fps: 10 px per frame, n = 5, eleven pixels in one row.
        {"horizontal", {50.0, 60.0, 0.0, 250.0},
         {{50, 55}, {50, 56}, {50, 57}, {50, 58}, {50, 59}, {50, 60}, {50, 61}, {50, 62}, {50, 63}, {50, 64},
          {50, 65}}},
        {"vertical, moving up", {50.0, 60.0, -100.0, 0.0}, {{48, 60}, {49, 60}, {50, 60}, {51, 60}, {52, 60}}},
        // Equal rates: the column axis is the major one; n = 2.
        {"45 degrees", {50.0, 60.0, 100.0, 100.0}, {{48, 58}, {49, 59}, {50, 60}, {51, 61}, {52, 62}}},
        // One step falls off the image, so the step past the streak is listed too, with weight 0.
        {"clipped at the left border", {10.0, 1.0, 0.0, 100.0}, {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}}, 1},
    };
    for (const LineCase& c : cases) {
        PixelTemplate t;
        // At time 0 each streak is centred on the motion's position, as the horizontal case shows
        // with columns 55 to 65 about 60; the template must hold exactly one entry per listed
        // pixel.
        GenerateMFtemplate(c.motion, 0.0, kDt, 1.0, kShape, t);
        ASSERT_EQ(t.count, static_cast<int32_t>(c.pixels.size())) << c.name;
        for (size_t k = 0; k < c.pixels.size(); ++k) {
            EXPECT_EQ(t.index[k], c.pixels[k].first * kShape.cols + c.pixels[k].second) << c.name << " " << k;
            // Weight 1 for the first size - zeroWeights entries and 0 after them: in the clipped
            // case, size 5 and zeroWeights 1 leave only entry 4 at 0.
            EXPECT_EQ(t.weight[k], k + c.zeroWeights < c.pixels.size() ? 1.0 : 0.0) << c.name << " " << k;
        }
    }
}

TEST(GenerateMFsubtemplateLineTest, SamplesTenPerPixelWithBilinearWeights) {
    // Samples lie 0.1 px apart, hence 1 + 10 * length of them. At 45 degrees the length is 4 *
    // sqrt(2) = 5.66 px, giving 57 samples; at t = 0.04 the centre has moved to (54, 64), and half
    // the streak is 2 px on each axis, so the first sample is (52, 62).
    struct Case {
        const char* name;
        Motion motion;
        double t;
        int32_t count;
        double firstRow, firstCol;  // first sample
    } cases[] = {
        // One sample (shorter than a tenth of a pixel): at t itself.
        {"zero rates", {40.25, 60.75, 0.0, 0.0}, 0.0, 1, 40.25, 60.75},
        {"slow: one sample at t", {40.0, 60.0, 0.0, 2.0}, 0.2, 1, 40.0, 60.4},
        // 250 px/s: 10 px per frame, 101 samples from -5 to +5 px.
        {"horizontal", {50.5, 60.0, 0.0, 250.0}, 0.0, 101, 50.5, 55.0},
        {"45 degrees", {50.0, 60.0, 100.0, 100.0}, 0.04, 1 + static_cast<int32_t>(10.0 * std::sqrt(2.0) * 4.0),
         50.0 + 2.0, 60.0 + 2.0},
    };
    for (const Case& c : cases) {
        LineSubTemplate s;
        GenerateMFsubtemplateLine(c.motion, c.t, kDt, 1.0, kShape, s);
        ASSERT_EQ(s.count, c.count) << c.name;
        // The neighbour offsets are in flat-index units: the next column is +1, the next row
        // +cols, and the diagonal +cols + 1.
        EXPECT_EQ(s.offsetRight, 1);
        EXPECT_EQ(s.offsetBelow, kShape.cols);
        EXPECT_EQ(s.offsetBelowRight, kShape.cols + 1);
        // Truncation acts as floor here because every first sample lies at positive coordinates.
        const int32_t row = static_cast<int32_t>(c.firstRow), col = static_cast<int32_t>(c.firstCol);
        EXPECT_EQ(s.base[0], row * kShape.cols + col) << c.name;
        const double fr = c.firstRow - row, fc = c.firstCol - col;
        // For (40.25, 60.75), fr = 0.25 and fc = 0.75 give weights 0.1875, 0.5625, 0.0625 and
        // 0.1875; like every sample's four weights, they sum to 1.
        EXPECT_NEAR(s.weightBase[0], (1 - fc) * (1 - fr), 1e-9) << c.name;
        EXPECT_NEAR(s.weightRight[0], fc * (1 - fr), 1e-9) << c.name;
        EXPECT_NEAR(s.weightBelow[0], fr * (1 - fc), 1e-9) << c.name;
        EXPECT_NEAR(s.weightBelowRight[0], fr * fc, 1e-9) << c.name;
        for (int32_t k = 0; k < s.count; ++k) {
            const double sum = s.weightBase[k] + s.weightRight[k] + s.weightBelow[k] + s.weightBelowRight[k];
            EXPECT_NEAR(sum, 1.0, 1e-12) << c.name;
        }
    }
}

TEST(GenerateMFtemplatePSFsubpixelFastTest, WeightsFollowTheSmearedSpot) {
    // The standard deviation that the expected weights below use across the streak and for the
    // spot itself, derived from kPSFsigma.
    const double s = 0.84932 * kPSFsigma;
    struct Case {
        const char* name;
        Motion motion;
        int32_t window;
    } cases[] = {
        {"L = 0: a Gaussian of the distance", {50.3, 60.6, 0.0, 0.0}, 5},
        {"horizontal", {50.0, 60.0, 0.0, 250.0}, 5},
        {"45 degrees", {50.0, 60.0, 100.0, 100.0}, 7},
        {"wide window", {50.0, 60.0, -30.0, 80.0}, 11},
    };
    for (const Case& c : cases) {
        PixelTemplate plain, fast;
        TemplateWorkspace workspace;
        // The same template is built twice, without and with a workspace; the two results must
        // match index by index and bit by bit.
        GenerateMFtemplatePSFsubpixelFast(c.motion, 0.0, kDt, 1.0, c.window, kPSFsigma, kShape, plain);
        GenerateMFtemplatePSFsubpixelFast(c.motion, 0.0, kDt, 1.0, c.window, kPSFsigma, kShape, fast, &workspace);
        ASSERT_GT(plain.count, 0) << c.name;
        ASSERT_EQ(plain.count, fast.count) << c.name;
        std::set<int32_t> distinct(plain.index.begin(), plain.index.end());
        EXPECT_EQ(distinct.size(), static_cast<size_t>(plain.count)) << c.name;
        double largest = 0;
        for (int32_t k = 0; k < plain.count; ++k) {
            EXPECT_EQ(plain.index[k], fast.index[k]) << c.name;
            EXPECT_TRUE(SameBits(plain.weight[k], fast.weight[k])) << c.name;
            EXPECT_TRUE(std::isfinite(plain.weight[k])) << c.name;
            EXPECT_GE(plain.weight[k], 0.0) << c.name;
            largest = std::max(largest, plain.weight[k]);
        }
        // The template is scaled to its peak: the largest weight must equal 1.0 exactly, not just
        // nearly.
        EXPECT_EQ(largest, 1.0) << c.name;

        // Each weight against the formula, up to the normalisation.
        const Motion& m = c.motion;
        const double v = std::hypot(m[2], m[3]);
        const double L = v * kDt;
        // This is the unit direction of motion. With zero rates, uc = 1 and ur = 0, so a is the
        // column offset and p the row offset, and L = 0 selects the plain Gaussian.
        const double ur = v > 0 ? m[2] / v : 0.0, uc = v > 0 ? m[3] / v : 1.0;
        double expectedLargest = 0;
        std::vector<double> expected(plain.count);
        for (int32_t k = 0; k < plain.count; ++k) {
            // Pixel centres sit at whole coordinates: index / cols is the row and index % cols the
            // column. a is the offset along the motion and p the offset across it.
            const double dr = plain.index[k] / kShape.cols - m[0], dc = plain.index[k] % kShape.cols - m[1];
            const double a = dc * uc + dr * ur, p = dr * uc - dc * ur;
            const double g = std::exp(-p * p / (2 * s * s));
            // For a streak of length L centred on the spot, the along-track part is a Gaussian
            // integrated over -L/2 to L/2, which yields a sum of two erfs; sqrt(8) * s is 2 *
            // sqrt(2) * s because L and a are doubled.
            expected[k] = L > 0 ? g * (std::erf((L - 2 * a) / (std::sqrt(8.0) * s)) +
                                       std::erf((L + 2 * a) / (std::sqrt(8.0) * s)))
                                : g * std::exp(-a * a / (2 * s * s));
            expectedLargest = std::max(expectedLargest, expected[k]);
        }
        // Each side is divided by its own peak before comparing, so only the shape is checked, to
        // 1e-6.
        for (int32_t k = 0; k < plain.count; ++k)
            EXPECT_NEAR(plain.weight[k], expected[k] / expectedLargest, 1e-6) << c.name << " " << k;
    }
}

// A rate of 0.25 px/s makes L = 0.01 px; the 5 by 5 template must then list the same 25 pixels as
// the still spot, with weights within 1e-3.
TEST(GenerateMFtemplatePSFsubpixelFastTest, ZeroLengthIsTheLimitOfShortStreaks) {
    PixelTemplate still, creeping;
    GenerateMFtemplatePSFsubpixelFast({50.0, 60.0, 0.0, 0.0}, 0.0, kDt, 1.0, 5, kPSFsigma, kShape, still);
    GenerateMFtemplatePSFsubpixelFast({50.0, 60.0, 0.0, 0.25}, 0.0, kDt, 1.0, 5, kPSFsigma, kShape, creeping);
    ASSERT_EQ(still.count, 25);
    ASSERT_EQ(creeping.count, 25);
    for (int32_t k = 0; k < still.count; ++k) {
        EXPECT_EQ(still.index[k], creeping.index[k]);
        EXPECT_NEAR(still.weight[k], creeping.weight[k], 1e-3) << k;
    }
}

TEST(GenerateMFtemplateAOITest, CoversElevenPixelsAboutTheStreakOnce) {
    PixelTemplate plain, fast;
    TemplateWorkspace workspace;
    // The area is the streak's pixels plus five on each side: for a still spot that is 11 by 11 =
    // 121, and for the moving one rows 45 to 55 by columns 53 to 68.
    GenerateMFtemplateAOI({50.0, 60.0, 0.0, 0.0}, 0.0, kDt / 2, 1.0, kShape, plain);
    EXPECT_EQ(plain.count, 121);
    // plain is reused, and the count of 176 after this call shows that the first call's entries
    // are not kept.
    GenerateMFtemplateAOI({50.0, 60.0, 0.0, 250.0}, 0.0, kDt / 2, 1.0, kShape, plain);
    GenerateMFtemplateAOI({50.0, 60.0, 0.0, 250.0}, 0.0, kDt / 2, 1.0, kShape, fast, &workspace);
    // Half a frame of streak, columns 57.5 to 62.5 (pixels 58 to 63): 11 rows by 16 columns.
    EXPECT_EQ(plain.count, 11 * 16);
    EXPECT_EQ(plain.index, fast.index);
    for (double w : plain.weight) EXPECT_EQ(w, 1.0);
}

TEST(TemplateAmplitudeTest, MeanSignalWithANoiseFloor) {
    std::vector<double> X(4, 0.0), V(4, 0.25);  // sigma 2
    PixelTemplate t;
    t.count = 2;
    t.index = {1, 2};
    t.weight = {1.0, 1.0};
    X[1] = 10.0 * 0.25;  // difference 10
    X[2] = 20.0 * 0.25;  // difference 20
    // With equal weights, the amplitude is the mean of X / V over the listed pixels: 2.5 / 0.25 =
    // 10 and 5 / 0.25 = 20 give 15. The noise is 1 / sqrt(0.25) = 2.
    TemplateFit fit = TemplateAmplitude(X.data(), V.data(), t);
    EXPECT_NEAR(fit.amplitude, 15.0, 1e-12);
    EXPECT_NEAR(fit.noise, 2.0, 1e-12);
    X[1] = X[2] = 0.0;
    // With no signal, the amplitude does not fall to 0 but stops at the floor.
    fit = TemplateAmplitude(X.data(), V.data(), t);
    EXPECT_NEAR(fit.amplitude, 3.0, 1e-12);  // 1.5 x noise
}

TEST(FieldPairsTest, PairsStartAndEndOnWholeFields) {
    // Frames ending in .0 are first fields and those ending in .5 second fields. A pair is a first
    // field followed by a second field, so a leading .5 and a trailing .0 are dropped. The
    // reference frame is the first pair's mean: 20.0 and 20.5 give 20.25.
    struct Case {
        const char* name;
        std::vector<double> frames;
        int32_t first, count;
        double reference;
    } cases[] = {
        {"first and second fields", {20.0, 20.5, 21.0, 21.5, 22.0, 22.5}, 0, 3, 20.25},
        {"starts on a second field", {20.5, 21.0, 21.5, 22.0, 22.5}, 1, 2, 21.25},
        {"ends on a first field", {20.0, 20.5, 21.0, 21.5, 22.0}, 0, 2, 20.25},
        {"both", {20.5, 21.0, 21.5, 22.0}, 1, 1, 21.25},
        {"one point", {20.0}, 0, 0, 0.0},
        {"none", {}, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        FTPMeteorRecord track;
        track.segments = static_cast<int32_t>(c.frames.size());
        for (size_t k = 0; k < c.frames.size(); ++k) {
            track.frame[k] = c.frames[k];
            // Rows grow by 1 and columns shrink by 2 per point, so each pair's midpoint is half a
            // step on: row + 0.5 and column - 1.
            track.row[k] = 10.0 + k;
            track.column[k] = 30.0 - 2.0 * k;
        }
        const FieldPairs pairs = FindFieldPairs(track, kDt);
        EXPECT_EQ(pairs.count, c.count) << c.name;
        // With no pair, neither first nor referenceFrame is checked.
        if (c.count == 0) continue;
        EXPECT_EQ(pairs.first, c.first) << c.name;
        EXPECT_EQ(pairs.referenceFrame, c.reference) << c.name;
        for (int32_t l = 0; l < pairs.count; ++l) {
            // Pair l starts at point first + 2l. Its time is l frames after the first pair, and
            // its frame is the whole part of its first point's frame.
            const size_t a = static_cast<size_t>(c.first + 2 * l);
            EXPECT_NEAR(pairs.times[l], kDt * l, 1e-12) << c.name;
            EXPECT_EQ(pairs.rows[l], 10.0 + a + 0.5) << c.name;
            EXPECT_EQ(pairs.cols[l], 30.0 - 2.0 * a - 1.0) << c.name;
            EXPECT_EQ(pairs.frames[l], static_cast<int32_t>(c.frames[a])) << c.name;
        }
    }
}

TEST(LinearMotionFitTest, LeastSquaresPerCoordinate) {
    struct Case {
        const char* name;
        std::vector<double> t, r, c;
        Motion expected;
    } cases[] = {
        {"exact line", {0.0, 0.04, 0.08, 0.12}, {10.0, 12.0, 14.0, 16.0}, {50.0, 46.0, 42.0, 38.0},
         {10.0, 50.0, 50.0, -100.0}},
        {"scatter about a line", {0.0, 1.0, 2.0}, {0.0, 2.0, 1.0}, {5.0, 5.0, 5.0}, {0.5, 5.0, 0.5, 0.0}},
        {"one pair: its position, no motion", {0.0}, {7.0}, {9.0}, {7.0, 9.0, 0.0, 0.0}},
        {"no pair", {}, {}, {}, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        // The result is the row and column at t = 0 followed by the two rates. In the scatter case
        // the mean t is 1 and the mean r is 1; a covariance sum of 1 over a variance sum of 2
        // gives rate 0.5 and intercept 1 - 0.5 = 0.5.
        const Motion m = LinearMotionFit(static_cast<int32_t>(c.t.size()), c.t.data(), c.r.data(), c.c.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-9) << c.name << " " << i;
    }
}

TEST(RefinedFileNameTest, InsertsRBeforeTheFinalTxtOnly) {
    // The match is case-sensitive, and only one trailing .txt is dropped before R.txt is appended:
    // A.TXT keeps its name, a.txt.txt loses a single .txt, and a name without .txt just gains
    // R.txt.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/FTPdetectinfo_0123.txt", "/data/FTPdetectinfo_0123R.txt"},
        {"FTPdetectinfo.txt", "FTPdetectinfoR.txt"},
        {"/data/night.txt.d/FTPdetectinfo", "/data/night.txt.d/FTPdetectinfoR.txt"},
        {"/data/a.txt.old", "/data/a.txt.oldR.txt"},
        {"/data/a.txt.txt", "/data/a.txtR.txt"},
        {"/data/A.TXT", "/data/A.TXTR.txt"},
        {"/data/.txt", "/data/R.txt"},
        {"detections", "detectionsR.txt"},
    };
    for (const auto& [input, refined] : cases) {
        EXPECT_EQ(RefinedFileName(input), refined) << input;
        // In every case the refined name differs from the input, so writing it cannot replace the
        // file that was read.
        EXPECT_NE(RefinedFileName(input), input);
    }
}

}  // namespace
}  // namespace mfrefine
