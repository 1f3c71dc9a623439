// The simulated sky as calibration programs need it: its catalog, a still field, pointing by
// azimuth and elevation with a level horizon, and a cubic plate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/cal/cal_file.h"
#include "common/ff/ff_file.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "base/clock.h"
#include "tests/support/temp_folder.h"

using common::astro::AzimElev2RADec;
using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;
using common::astro::RADec2Standard;
using common::cal::CALrecord;
using common::cal::Polyxy2Standard;

namespace fs = std::filesystem;
using namespace grabbers::sky;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr int64_t kStart = 1797217200000LL;  // 2026-12-14 03:00:00 UT

struct Folder {
    test_support::TempFolder temp;
    const fs::path& path = temp.Path();
};

SkyConfig Pointed() {
    SkyConfig c;
    c.seed = 3;
    c.cameras = {42};
    c.meteorIntervalSeconds = 0.0;
    c.pointingAzDeg = 120.0;
    c.pointingElDeg = 40.0;
    c.siteLatitudeDeg = 50.0;
    c.siteLongitudeWestDeg = -10.0;
    c.distortion = 1.0e-7;
    return c;
}

}  // namespace

TEST(SkyCatalog, HoldsEveryDrawnStarWithColoursBeyondTheLimit) {
    Folder folder;
    SkyConfig c = Pointed();
    std::string path = (folder.path / "STARS8TH_VBVRI.txt").string();
    std::string error;
    ASSERT_TRUE(WriteSkyCatalog(path, c.seed, c.starDensity, &error)) << error;
    std::ifstream in(path);
    std::vector<SkyCellStar> catalog;
    std::string line;
    int red = 0;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        SkyCellStar s;
        std::istringstream(line) >> s.raDeg >> s.decDeg >> s.V >> s.BV >> s.R >> s.I;
        EXPECT_NEAR(s.R, s.V - 0.55 * s.BV, 0.002);
        EXPECT_NEAR(s.I, s.V - 1.1 * s.BV, 0.002);
        red += s.BV > 1.2;
        catalog.push_back(s);
    }
    EXPECT_GT(catalog.size(), 5000u);
    EXPECT_GT(red, 100);
    SkySource sky(c, kStart);
    auto stars = sky.StarsAt(0, 0);
    ASSERT_GT(stars.size(), 50u);
    for (const SkyStar& s : stars) {
        bool found = false;
        for (const SkyCellStar& k : catalog)
            if (std::fabs(k.raDeg - s.raDeg) < 2e-6 && std::fabs(k.decDeg - s.decDeg) < 2e-6) {
                EXPECT_NEAR(k.V, s.magnitude, 0.001);
                found = true;
                break;
            }
        EXPECT_TRUE(found) << s.raDeg << " " << s.decDeg;
    }
}

TEST(SkyPointing, LevelHorizonCubicPlateAndStillField) {
    SkyConfig c = Pointed();
    SkyPlate plate = SkyChannelPlate(c, 0, kStart);
    CALrecord cal = SkyPlateCalRecord(plate, 42, kStart, 30.0);
    EXPECT_EQ(cal.fitOrder, 3);
    // The centre stands at the pointing's azimuth and elevation.
    os::UtcTime t = os::UtcFromUnixMilliseconds(kStart);
    double lst = LocalSiderealTime(JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, 0), -10.0) * kDeg;
    double az, el;
    RADec2AzimElev(plate.centreRaDeg * kDeg, plate.centreDecDeg * kDeg, 50.0 * kDeg, lst, az, el);
    EXPECT_NEAR(az / kDeg, 120.0, 1e-6);
    EXPECT_NEAR(el / kDeg, 40.0, 1e-6);
    // Points of the same elevation either side of the centre lie on the centre's row.
    for (double dAz : {-0.5, 0.5}) {
        double ra, dec, col, row;
        AzimElev2RADec(az + dAz * kDeg, el, 50.0 * kDeg, lst, ra, dec);
        ASSERT_TRUE(SkyRADecToPixel(cal, ra, dec, col, row));
        EXPECT_NEAR(row, cal.rowcen, 0.05) << dAz;
        EXPECT_EQ(col > cal.colcen, dAz > 0);  // increasing azimuth to the right
        double X, Y, Xb, Yb;
        RADec2Standard(ra, dec, cal.raCenterRad, cal.decCenterRad, X, Y);
        Polyxy2Standard(cal, col, row, Xb, Yb);
        EXPECT_NEAR(X, Xb, 1e-9);  // the cubic plate's pixel maps back exactly
        EXPECT_NEAR(Y, Yb, 1e-9);
    }
    // A still field does not drift; a moving one does.
    SkyConfig still = c;
    still.stillUnixMs = kStart + 60000;
    SkySource held(still, kStart), moving(c, kStart);
    auto a = held.StarsAt(0, 0), b = held.StarsAt(0, 9000);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].col, b[i].col);
    auto m0 = moving.StarsAt(0, 0), m1 = moving.StarsAt(0, 9000);
    ASSERT_FALSE(m0.empty());
    ASSERT_FALSE(m1.empty());
    EXPECT_GT(std::fabs(m0[0].col - m1[0].col) + std::fabs(m0[0].row - m1[0].row), 1.0);
}

// The CAL file's centre azimuth and elevation, read back as a program reads the file.
void ReadCentre(const std::string& path, double& az, double& el, CALrecord& cal) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    common::cal::CALcameraParameters camera;
    std::string error;
    ASSERT_EQ(common::cal::ParseCALtext(text.str(), cal, camera, &error), common::cal::CALparseStatus::Ok) << error;
    az = cal.azimCenterDeg;
    el = cal.elevCenterDeg;
}

TEST(SkyCal, FilesHoldWhereEachCameraPoints) {
    Folder folder;
    const std::string dir = folder.path.string() + "/";
    const SkyCalSite site{-10.0, 50.0, 0.1};
    // Pointed by azimuth and elevation: channel c turns 40 c degrees more in azimuth.
    SkyConfig pointed = Pointed();
    pointed.cameras = {42, 43};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        std::string error;
        const std::string path = WriteSkyCalFile(dir, pointed, channel, kStart, site, &error);
        ASSERT_FALSE(path.empty()) << error;
        double az = 0, el = 0;
        CALrecord cal;
        ReadCentre(path, az, el, cal);
        EXPECT_NEAR(az, 120.0 + 40.0 * channel, 0.002);
        EXPECT_NEAR(el, 40.0, 0.002);
    }
    // Looking at fixed declinations: the azimuth and elevation lead back, at the calibration
    // time and site, to the centre's RA and Dec (as a mosaic of the cameras places them).
    SkyConfig fixed;
    fixed.cameras = {1, 2, 3};
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        std::string error;
        const std::string path = WriteSkyCalFile(dir, fixed, channel, kStart, site, &error);
        ASSERT_FALSE(path.empty()) << error;
        double az = 0, el = 0;
        CALrecord cal;
        ReadCentre(path, az, el, cal);
        const double jd = JulianDateTime(cal.year, cal.month, cal.day, cal.hour, cal.minute, cal.second,
                                         cal.millisecond);
        const double lst = LocalSiderealTime(jd, site.longitudeWestDeg) * kDeg;
        double ra = 0, dec = 0;
        AzimElev2RADec(az * kDeg, el * kDeg, site.latitudeNorthDeg * kDeg, lst, ra, dec);
        EXPECT_NEAR(std::remainder(ra / kDeg - cal.raCenterDeg, 360.0) * std::cos(dec), 0.0, 0.005);
        EXPECT_NEAR(dec / kDeg, cal.decCenterDeg, 0.005);
    }
}
