// The mosaic's arithmetic as tables: the stored plane, which camera paints a point, the
// picture's size and its stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_plate.h"
#include "tools/ffmosaic/mosaic_image.h"

namespace {

using namespace ffmosaic;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

TEST(MosaicStore, SubtractsTheMeanAddsFiveAndStaysWithinOneTo255) {
    struct Case {
        std::vector<uint8_t> plane;  // 2 x 4 or 2 x 2 pixels
        std::vector<uint8_t> stored;
    };
    const std::vector<Case> cases = {
        {{10, 10, 10, 10}, {5, 5, 5, 5}},
        {{10, 20, 30, 41}, {1, 1, 10, 21}},                        // mean 25.25 -> 25
        {{0, 0, 0, 255}, {1, 1, 1, 197}},                          // mean 63
        {{1, 1, 1, 1, 1, 1, 1, 253}, {1, 1, 1, 1, 1, 1, 1, 226}},  // mean 32
    };
    for (const Case& c : cases) {
        const int cols = static_cast<int>(c.plane.size()) / 2;
        EXPECT_EQ(StorePlane(c.plane.data(), 2, cols), c.stored);
    }
    // A dark frame (mean 2): a bright pixel stays bright instead of wrapping round to 2.
    std::vector<uint8_t> dark(100, 0);
    dark[0] = 255;
    const std::vector<uint8_t> stored = StorePlane(dark.data(), 10, 10);
    EXPECT_EQ(stored[0], 255);
    EXPECT_EQ(stored[1], 3);
}

TEST(MosaicSize, IsOddAndRoundsHalfAwayFromZero) {
    struct Case {
        double R, delta;
        long nstd;
    };
    for (const Case& c : std::vector<Case>{{0.0, 0.5, 1}, {1.0, 0.5, 5}, {1.2, 0.5, 5}, {1.25, 0.5, 7}, {0.2, 0.5, 1},
                                          {0.25, 0.5, 3}}) {
        EXPECT_EQ(MosaicSize(c.R, c.delta), c.nstd) << c.R;
    }
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.4), -2);
}

TEST(MosaicStretch, FollowsTheLogHistogramAndIsTheIdentityWithoutRepeats) {
    // Values 10, 100 and 200 counted 1, 3 and 9 times: logs 0, ln 3 and ln 9.
    std::vector<uint8_t> mosaic;
    mosaic.insert(mosaic.end(), 1, 10);
    mosaic.insert(mosaic.end(), 3, 100);
    mosaic.insert(mosaic.end(), 9, 200);
    mosaic.insert(mosaic.end(), 50, 0);  // value 0 never enters
    const std::array<uint8_t, 256> lut = MosaicStretch(mosaic);
    const double total = std::log(3.0) + std::log(9.0);
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[10], 0);
    EXPECT_EQ(lut[99], 0);
    EXPECT_EQ(lut[100], static_cast<uint8_t>(255.0 * std::pow(std::log(3.0) / total, 0.4545)));
    EXPECT_EQ(lut[200], 255);
    EXPECT_EQ(lut[255], 255);
    // Every value at most once: cum[255] = 0, the identity.
    const std::vector<uint8_t> once{0, 0, 7, 9, 250};
    const std::array<uint8_t, 256> identity = MosaicStretch(once);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(identity[v], v);
}

// Two cameras of 100 x 100 pixels, 0.5 degree per pixel, pointing at (ra, dec).
MosaicCamera Camera(int number, double raDeg, double decDeg, uint8_t level) {
    MosaicCamera camera;
    camera.camera = number;
    const grabbers::sky::SkyPlate plate = grabbers::sky::MakeSkyPlate(100, 100, 50.0, raDeg, decDeg, 0.0);
    *camera.cal = grabbers::sky::SkyPlateCalRecord(plate, number, 0, 25.0);
    camera.rows = camera.cols = 100;
    camera.store.assign(100 * 100, level);
    camera.ra = raDeg * kDeg;
    camera.dec = decDeg * kDeg;
    camera.cosRadius = std::cos(36.0 * kDeg);
    return camera;
}

TEST(MosaicPaint, TheNearestPointingPaintsTiesGoToTheFirstAndUnseenStaysWhite) {
    std::vector<MosaicCamera> cameras;
    cameras.push_back(Camera(3, 0.0, 20.0, 10));
    cameras.push_back(Camera(5, 0.0, -20.0, 20));
    struct Case {
        const char* what;
        double ra, dec;
        uint8_t value;
    };
    const std::vector<Case> cases = {
        {"near the first", 0.0, 18.0, 245},
        {"near the second", 5.0, -25.0, 235},
        {"in both fields, nearer the second", 0.0, -1.0, 235},
        {"in both fields, nearer the first", 0.0, 1.0, 245},
        {"equally near: the first listed", 0.0, 0.0, 245},
        {"seen by none", 180.0, 0.0, 255},
        {"in the widened field but off the image", 0.0, 54.0, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(PaintPoint(cameras, c.ra * kDeg, c.dec * kDeg), c.value) << c.what;
    // The same pair listed the other way round: the tie goes to the other camera.
    std::swap(cameras[0], cameras[1]);
    EXPECT_EQ(PaintPoint(cameras, 0.0, 0.0), 235);
}

TEST(MosaicPaint, EachCameraIsBoundedByItsOwnImageSize) {
    // A camera whose FF files are 100 x 60 (cols x rows) on a plate centred at row 50: the
    // rows below 60 hold nothing, whatever size another camera's files have.
    std::vector<MosaicCamera> cameras;
    cameras.push_back(Camera(3, 0.0, 20.0, 10));
    cameras[0].rows = 60;
    cameras[0].store.assign(60 * 100, 10);
    EXPECT_EQ(PaintPoint(cameras, 0.0, 20.0 * kDeg), 245);           // row 50
    EXPECT_EQ(PaintPoint(cameras, 0.0, (20.0 - 8.0) * kDeg), 255);   // about row 66: outside its 60 rows
    EXPECT_EQ(PaintPoint(cameras, 0.0, (20.0 + 8.0) * kDeg), 245);   // about row 34
}

}  // namespace
