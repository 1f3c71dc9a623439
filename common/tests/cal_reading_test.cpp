/*
 * Exercises calibration text files end to end. Records are written with WriteCALtext into a fresh
 * temporary folder for each test, then read back through the fatal readers (ReadCALrecord,
 * ReadCALfile) and the non-fatal TryReadCALfile, and checked field by field. LatestCALfile is
 * checked against a reference choice over shuffled directory listings. The midpoint projection is
 * checked against Standard2Polyxy, and TrackPhotometry against sums computed independently from
 * the same written file. The paths that end the program run in gtest death-test children.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "common/station/camera_sites.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/cal/plate_model.h"
#include "common/tests/cal_fixture.h"
#include "common/astro/time_coords.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::cal::LatestCALfile;
using common::cal::NoMagnitude;
using common::cal::RADecMidpoint2Polyxy;
using common::cal::ReadCALfile;
using common::cal::Standard2Polyxy;
using common::cal::TrackPhotometry;
using common::cal::TryReadCALfile;
using common::detections::FTPMeteorRecord;
using common::station::CameraSiteRecord;

namespace {

namespace fs = std::filesystem;

// One set of photometric limits, passed to every write and format call here, so that round trips
// compare like with like.
const common::cal::CALphotometricLimits kLimits{1.2, 6.5};

class CalReadingTest : public ::testing::Test {
protected:
    // Set for every test of the fixture before it runs; the death-test children below inherit it
    // through the environment.
    void SetUp() override {
        ::setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);
    }

    // Writes the record with the shared test camera parameters. A failed write fails the test and
    // prints the writer's error text, but the path is returned anyway, so the following read
    // reports its own failure.
    std::string Write(const std::string& name, const CALrecord& cal) {
        std::string path = (dir / name).string();
        std::string error;
        EXPECT_TRUE(common::cal::WriteCALtext(path, cal, caltest::CameraParameters(), kLimits, &error))
            << error;
        return path;
    }
    // Creates a one-byte file. The listing tests depend only on the file names, never on the
    // content.
    void Touch(const std::string& name) { std::ofstream(dir / name) << "x"; }

    // Declared before dir on purpose: members are initialized in declaration order, so folder
    // exists before dir takes its path.
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
};

TEST_F(CalReadingTest, ReadRecordIsReadyForUse) {
    CALrecord written = caltest::PlateRecord(3);
    // The file is named by CALfileName, which is why calName below can be checked against a fixed
    // name.
    const std::string path = Write(common::cal::CALfileName(written), written);
    CALrecord cal;
    cal.tangentOffsetX = 5.0;  // nothing of an earlier record may survive
    cal.lstDeg = 77.0;
    common::cal::CALcameraParameters camera;
    // The record is reused on purpose. Fields the file does not set must come back zero, not keep
    // the 5.0 and 77.0 set above.
    common::cal::ReadCALrecord(path, cal, camera);

    EXPECT_EQ(cal.calPath, path);
    EXPECT_EQ(cal.calName, "CAL_000123_20181022_030405_067.txt");
    EXPECT_EQ(cal.nstars, 3);
    EXPECT_EQ(cal.inverseValid, 1);
    EXPECT_EQ(cal.tangentOffsetX, 0.0);
    EXPECT_EQ(cal.lstDeg, 0.0);
    // Angles are stored in the file in degrees and converted with 57.29577951 degrees per radian.
    EXPECT_DOUBLE_EQ(cal.plateRollRad, 12.0 / 57.29577951);
    EXPECT_DOUBLE_EQ(cal.raCenterRad, 123.456 / 57.29577951);
    EXPECT_DOUBLE_EQ(cal.decCenterRad, 45.5 / 57.29577951);
    // The plate scale is divided by 60 on top of the degree-to-radian factor.
    EXPECT_DOUBLE_EQ(cal.plateScaleRad, 3.5 / 60.0 / 57.29577951);
    EXPECT_EQ(camera.lensDescription, "12 mm f/1.2 lens");

    // Site radius: WGS84 at 39.54321 N, 250 m; the longitude does not change it.
    const double phi = 39.54321 * M_PI / 180.0, e2 = 0.006694379990141236;
    // N is the prime-vertical radius of curvature for the WGS84 semi-major axis of 6378.137 km. At
    // this latitude it comes to about 6386.81 km.
    const double N = 6378.137 / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    // Geocentric distance from the axis and height above the equator plane, with the 0.25 km site
    // height added to each. The hypotenuse comes to about 6369.8 km.
    const double rxy = (N + 0.25) * std::cos(phi), z = ((1.0 - e2) * N + 0.25) * std::sin(phi);
    EXPECT_NEAR(cal.siteRadiusKm, std::hypot(rxy, z), 1e-6);
}

// ReadCALfile fills a site record from the file's header, overwriting whatever the caller put
// there, as the stationName set below shows.
TEST_F(CalReadingTest, SiteRecordCarriesTheFilesSiteAndCamera) {
    const std::string path = Write("cal.txt", caltest::PlateRecord(1));
    CALrecord cal;
    CameraSiteRecord site;
    site.stationName = "Earlier station";
    ReadCALfile(path, cal, site);
    EXPECT_EQ(site.camera, 123);
    EXPECT_DOUBLE_EQ(site.latitude, 39.54321 / 57.29577951);
    EXPECT_DOUBLE_EQ(site.longitude, 77.12345 / 57.29577951);
    // The height comes back as stored, 0.25, without conversion; the previous test adds the same
    // 0.25 to radii in km.
    EXPECT_DOUBLE_EQ(site.height, 0.25);
    EXPECT_DOUBLE_EQ(site.frameRate, 29.97);
    EXPECT_EQ(site.stationName, "XX");
    EXPECT_EQ(site.siteCode, "XX");
    EXPECT_EQ(site.cameraDescription, "Half-inch CCD video camera");
    EXPECT_DOUBLE_EQ(site.spectralR, 0.3);
    EXPECT_DOUBLE_EQ(site.vignetting, 0.015);
    EXPECT_EQ(cal.inverseValid, 1);

    // And back: the site's camera parameters write the same camera lines.
    const common::cal::CALcameraParameters again = common::cal::CALcameraParametersOf(site);
    // Round trip: the camera parameters rebuilt from the site record must format to exactly the
    // same text as the parameters the file was written with.
    EXPECT_EQ(common::cal::FormatCALfile(cal, again, kLimits),
              common::cal::FormatCALfile(cal, caltest::CameraParameters(), kLimits));
}

// calName is the base name of the path as given, whatever its shape. The subfolder makes sure no
// directory part leaks into the name.
TEST_F(CalReadingTest, NameIsTheFilesOwnName) {
    for (const std::string name : {"CAL_000123_20181022_030405_067.txt", "Copy of CAL.txt",
                                   "cal123.txt"}) {
        // Repeated on each pass; create_directories does nothing once the folder exists.
        fs::create_directories(dir / "CAL_Cameras");
        const std::string path = (dir / "CAL_Cameras" / name).string();
        std::string error;
        ASSERT_TRUE(common::cal::WriteCALtext(path, caltest::PlateRecord(1),
                                              caltest::CameraParameters(), kLimits, &error));
        CALrecord cal;
        common::cal::CALcameraParameters camera;
        common::cal::ReadCALrecord(path, cal, camera);
        EXPECT_EQ(cal.calName, name);
    }
}

TEST_F(CalReadingTest, UnreadableFilesEndTheProgramNamingThem) {
    CALrecord order4 = caltest::PlateRecord(1);
    order4.fitOrder = 4;
    const std::string bad = Write("order4.txt", order4);
    { std::ofstream(dir / "cut.txt") << " Camera number            = 123\r\n"; }
    CALrecord cal;
    common::cal::CALcameraParameters camera;
    const std::string missing = (dir / "missing.txt").string();
    // The comma operator runs dup2 first inside the death-test child. The reader's message goes to
    // stdout, and this sends it to stderr, where EXPECT_EXIT matches it. Note the leading and
    // trailing spaces in the expected text.
    EXPECT_EXIT((::dup2(2, 1), common::cal::ReadCALrecord(missing, cal, camera)),
                ::testing::ExitedWithCode(1), "^ Cannot open calibration file [^\n]*missing\\.txt for reading \n$");
    EXPECT_EXIT((::dup2(2, 1), common::cal::ReadCALrecord(bad, cal, camera)),
                ::testing::ExitedWithCode(1), "^ fitorder 4 is not implemented in ReadCALfile\n$");
    EXPECT_EXIT((::dup2(2, 1), common::cal::ReadCALrecord((dir / "cut.txt").string(), cal, camera)),
                ::testing::ExitedWithCode(1), "cut.txt is damaged: the text ends before");
}

// The form that never ends the program: each unusable file gives false and a message naming the
// file and what is wrong (for a value, its line and text), and leaves fresh records behind.
TEST_F(CalReadingTest, TheNonFatalFormReportsTheFileLineAndValue) {
    CALrecord order4 = caltest::PlateRecord(1);
    order4.fitOrder = 4;
    const std::string badOrder = Write("order4.txt", order4);
    const std::string good = Write("good.txt", caltest::PlateRecord(2));
    // Read in binary so the line endings of the written file survive into the damaged copies made
    // below.
    std::string text;
    {
        std::ifstream in(good, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The fifth line holds the latitude; the cut file ends before the fourth.
    std::string cut = text.substr(0, text.find("Longitude"));
    {
        std::string letters = text;
        // Overwrites the 11 characters after the latitude's '=' with a field of the same width.
        // The line layout stays intact, and the message quotes the value trimmed to "north".
        letters.replace(letters.find('=', letters.find("Latitude")) + 1, 11, " north     ");
        std::ofstream(dir / "letters.txt", std::ios::binary) << letters;
    }
    { std::ofstream(dir / "cut.txt", std::ios::binary) << cut; }
    {  // the twelfth line holds the centre RA
        std::string nan = text;
        // The same trick with a 9-character field. "nan" parses as a number, so the reader must
        // report it as not finite rather than as not a number.
        nan.replace(nan.find('=', nan.find("Cal center RA")) + 1, 9, "      nan");
        std::ofstream(dir / "nan.txt", std::ios::binary) << nan;
    }
    struct Case {
        std::string path, message;
    } cases[] = {
        {(dir / "missing.txt").string(), "Cannot open calibration file " + (dir / "missing.txt").string() + " for reading"},
        {badOrder, "Calibration file " + badOrder + " has fit order 4, outside 1..3"},
        {(dir / "letters.txt").string(),
         "Calibration file " + (dir / "letters.txt").string() + " is damaged: line 5: the latitude value \"north\" is not a number"},
        {(dir / "cut.txt").string(),
         "Calibration file " + (dir / "cut.txt").string() + " is damaged: the text ends before the longitude line"},
        {(dir / "nan.txt").string(),
         "Calibration file " + (dir / "nan.txt").string() + " is damaged: line 12: the centre RA value \"nan\" is not a finite number"},
    };
    for (const Case& c : cases) {
        CALrecord cal;
        // Both records are primed with 77 so that the checks below can tell a reset to defaults
        // from untouched input.
        cal.camera = 77;
        CameraSiteRecord site;
        site.camera = 77;
        std::string error;
        EXPECT_FALSE(TryReadCALfile(c.path, cal, site, &error)) << c.path;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(cal.camera, 0) << "a fresh record";
        EXPECT_EQ(site.camera, CameraSiteRecord{}.camera) << "a fresh site record";
    }
    // A good file still reads after all the failures, and it keeps its own fit order and base
    // name.
    CALrecord cal;
    CameraSiteRecord site;
    std::string error;
    EXPECT_TRUE(TryReadCALfile(good, cal, site, &error)) << error;
    EXPECT_EQ(cal.fitOrder, 2);
    EXPECT_EQ(cal.calName, "good.txt");
}

// The choice the stations have always made, over the names in name order.
std::string ReferenceChoice(std::vector<std::pair<std::string, double>> files, double jd) {
    std::sort(files.begin(), files.end());
    std::string name = files.front().first;
    double chosen = files.front().second;
    for (const auto& [n, d] : files) {
        // d <= jd excludes files after the moment. The distance test then prefers the one closest
        // below it.
        if (d <= jd && std::fabs(jd - d) <= std::fabs(jd - chosen)) {
            name = n;
            chosen = d;
        }
    }
    return name;
}

TEST_F(CalReadingTest, LatestCalFileChoosesTheSameWhateverTheListingOrder) {
    const std::vector<std::pair<std::string, double>> cal = {
        {"CAL_000123_20181018_230000_000.txt", JulianDateTime(2018, 10, 18, 23, 0, 0, 0)},
        {"CAL_000123_20181020_030000_000.txt", JulianDateTime(2018, 10, 20, 3, 0, 0, 0)},
        {"CAL_000123_20181021_020000_500.txt", JulianDateTime(2018, 10, 21, 2, 0, 0, 500)},
        {"CAL_000123_20181022_030000_000.txt", JulianDateTime(2018, 10, 22, 3, 0, 0, 0)},
        {"CAL_000123_20181025_010000_000.txt", JulianDateTime(2018, 10, 25, 1, 0, 0, 0)},
    };
    // Names that must not take part: other cameras, other extensions, names of another shape.
    const std::vector<std::string> others = {"CAL_000124_20181021_030000_000.txt",
                                             "CAL_000123_20181021_030000_000.bmp",
                                             "CAL_000123_notes.txt", "CameraSites.txt"};
    // Before every file, exactly on one file's time, between two files, and after every file.
    const double moments[] = {JulianDateTime(2018, 10, 17, 0, 0, 0, 0),
                              JulianDateTime(2018, 10, 21, 2, 0, 0, 500),
                              JulianDateTime(2018, 10, 21, 12, 0, 0, 0),
                              JulianDateTime(2018, 10, 30, 0, 0, 0, 0)};
    std::vector<std::string> all;
    for (const auto& f : cal) all.push_back(f.first);
    all.insert(all.end(), others.begin(), others.end());

    // A fixed seed makes the shuffled creation orders, and so the directory listing orders, the
    // same on every run.
    std::mt19937 shuffle(7);
    for (int round = 0; round < 4; ++round) {
        // Each round starts from an empty folder, so the files are created in that round's
        // shuffled order.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::shuffle(all.begin(), all.end(), shuffle);
        for (const std::string& name : all) Touch(name);
        for (double jd : moments) {
            std::string name;
            // A return of 0 means a file was found.
            ASSERT_EQ(LatestCALfile(dir.string(), jd, "CAL_000123", name), 0);
            EXPECT_EQ(name, ReferenceChoice(cal, jd)) << "round " << round << " jd " << jd;
        }
    }
}

TEST_F(CalReadingTest, LatestCalFileCasesOfTheStations) {
    Touch("CAL_000123_20181020_030000_000.txt");
    Touch("CAL_000123_20181022_030000_000.txt");
    // Shares the leading letters and the camera digits, but not the mask's prefix.
    Touch("CAL123_20181021_030000_000.txt");  // older form, another prefix
    std::string name;
    ASSERT_EQ(LatestCALfile(dir.string(), JulianDateTime(2018, 10, 21, 12, 0, 0, 0), "CAL_000123",
                            name),
              0);
    // The older-form file at 2018-10-21 is closer to the moment, but it does not match the mask,
    // so the 10-20 file wins.
    EXPECT_EQ(name, "CAL_000123_20181020_030000_000.txt");
    ASSERT_EQ(LatestCALfile(dir.string(), JulianDateTime(2018, 10, 19, 0, 0, 0, 0), "CAL_000123",
                            name),
              0);
    EXPECT_EQ(name, "CAL_000123_20181020_030000_000.txt");  // none earlier: the first listed
    ASSERT_EQ(LatestCALfile(dir.string(), JulianDateTime(2018, 10, 23, 0, 0, 0, 0), "cal_000123",
                            name),
              0);
    EXPECT_EQ(name, "CAL_000123_20181022_030000_000.txt");  // the mask ignores case
    ASSERT_EQ(LatestCALfile(dir.string(), JulianDateTime(2018, 10, 23, 0, 0, 0, 0), "CAL123",
                            name),
              0);
    // With the older prefix as the mask, only the older-form file matches. It is chosen although
    // its time is before the moment.
    EXPECT_EQ(name, "CAL123_20181021_030000_000.txt");

    name = "unchanged";
    // No file matches this camera, so the result is 2 and name is left as it was. A missing folder
    // gives the same result.
    EXPECT_EQ(LatestCALfile(dir.string(), 2458413.0, "CAL_000999", name), 2);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(LatestCALfile((dir / "no such folder").string(), 2458413.0, "CAL_000123", name), 2);
}

TEST(RADecMidpoint, PixelHalfwayBetweenDirectionAndCentre) {
    CALrecord cal = caltest::PlateRecord(3);
    const double ra0 = 1.0, dec0 = 0.0;
    double col = 0.0, row = 0.0, c = 0.0, r = 0.0;
    // The direction is 0.2 rad east of (ra0, dec0) along the equator, so the midpoint lies 0.1 rad
    // east. Its standard coordinate is -tan(0.1), about -0.1003, with east on the negative side.
    ASSERT_EQ(RADecMidpoint2Polyxy(1.2, 0.0, ra0, dec0, cal, col, row), 0);
    Standard2Polyxy(cal, -std::tan(0.1), 0.0, c, r);  // 0.1 rad east of the centre
    EXPECT_NEAR(col, c, 1e-6);
    EXPECT_NEAR(row, r, 1e-6);

    // Along a meridian: halfway to 20 degrees north is 10 degrees north.
    ASSERT_EQ(RADecMidpoint2Polyxy(ra0, 20.0 * M_PI / 180, ra0, dec0, cal, col, row), 0);
    Standard2Polyxy(cal, 0.0, std::tan(10.0 * M_PI / 180), c, r);
    EXPECT_NEAR(col, c, 1e-6);
    EXPECT_NEAR(row, r, 1e-6);

    // The opposite direction has no midpoint.
    EXPECT_EQ(RADecMidpoint2Polyxy(ra0 + M_PI, 0.0, ra0, dec0, cal, col, row), 1);
    // When the function returns 1, both outputs are set to 1e30.
    EXPECT_EQ(col, 1e30);
    EXPECT_EQ(row, 1e30);
}

// A track of the given elevations (degrees) and intensities, all at the plate centre.
FTPMeteorRecord Track(const CALrecord& cal, std::vector<std::pair<double, int32_t>> points) {
    FTPMeteorRecord track;
    track.segments = static_cast<int32_t>(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        track.elevation[k] = points[k].first;
        track.intensity[k] = points[k].second;
        track.column[k] = cal.colcen;
        track.row[k] = cal.rowcen;
    }
    return track;
}

TEST_F(CalReadingTest, TrackPhotometryRangesAndMagnitudes) {
    CALrecord cal = caltest::PlateRecord(1);
    // Puts the site at height zero, so the expected ranges below use a bare radius of 6378 km.
    cal.heightKm = 0.0;
    const std::string path = Write("cal.txt", cal);
    FTPMeteorRecord track = Track(cal, {{90.0, 1000}, {0.0, 50}, {45.0, 400}});
    // 300 pixels from the centre, the test's vignetting angle is 300 × 0.015 = 4.5 degrees. That
    // gives cos(4.5°)^4, about 0.988.
    track.column[2] = cal.colcen + 300.0;  // off the centre: vignetting counts
    TrackPhotometry(track, path);

    EXPECT_NEAR(track.range[0], 90.0, 1e-9);
    // The range follows from the 6468 and 6378 km radii, a layer 90 km up. At the zenith that is
    // 90 km. On the horizon it is sqrt(6468² − 6378²) = sqrt(90 × 12846), about 1075.2 km.
    EXPECT_NEAR(track.range[1], std::sqrt(6468.0 * 6468.0 - 6378.0 * 6378.0), 1e-9);
    EXPECT_NEAR(track.range[1], 1075.2, 0.05);

    // Independent sums: I100 = range^2 I / 1e4, vig = cos(r vigcoef)^4.
    double sum = 0.0, peak1 = 30.0;
    for (int k = 0; k < 3; ++k) {
        const double vig = std::pow(std::cos((k == 2 ? 300.0 : 0.0) * 0.015 * M_PI / 180.0), 4);
        // The intensity scaled to a 100 km range, I × (range/100)². For the zenith point: 90² ×
        // 1000 / 1e4 = 810, so X = log10(810), about 2.908, and magnitude1 is about 2.58.
        const double I100 = track.range[k] * track.range[k] * track.intensity[k] / 1e4;
        const double X = std::log10(I100 / vig);
        EXPECT_NEAR(track.magnitude1[k], 9.85 - 2.5 * X, 1e-6) << k;
        EXPECT_NEAR(track.magnitude2[k], -2.5 * (-8.12 + 0.45 * X), 1e-6) << k;
        peak1 = std::min(peak1, track.magnitude1[k]);
        sum += I100 / vig;
    }
    // The peak is the smallest magnitude, that of the brightest segment.
    EXPECT_DOUBLE_EQ(track.peakMagnitude1, peak1);
    // The integrated magnitudes come from the sum of the vignetting-corrected intensities, not
    // from the per-segment magnitudes.
    EXPECT_NEAR(track.integratedMagnitude1, 9.85 - 2.5 * std::log10(sum), 1e-6);
    EXPECT_NEAR(track.integratedMagnitude2, -2.5 * (-8.12 + 0.45 * std::log10(sum)), 1e-6);
}

TEST_F(CalReadingTest, TrackPhotometrySkipsSegmentsWithoutLight) {
    CALrecord cal = caltest::PlateRecord(1);
    const std::string path = Write("cal.txt", cal);

    // Zero and negative intensities both count as no light. Such segments get NoMagnitude and take
    // no part in the peak or the sum.
    FTPMeteorRecord some = Track(cal, {{60.0, 0}, {60.0, 500}, {60.0, -3}});
    TrackPhotometry(some, path);
    EXPECT_EQ(some.magnitude1[0], NoMagnitude);
    EXPECT_EQ(some.magnitude2[2], NoMagnitude);
    EXPECT_TRUE(std::isfinite(some.magnitude1[1]));
    EXPECT_EQ(some.peakMagnitude1, some.magnitude1[1]);
    EXPECT_EQ(some.peakMagnitude2, some.magnitude2[1]);
    // The integrated value is that of the one lit segment.
    EXPECT_NEAR(some.integratedMagnitude1, some.magnitude1[1], 1e-9);

    // With no lit segment at all, the peak and integrated values stay NoMagnitude.
    FTPMeteorRecord dark = Track(cal, {{60.0, 0}, {30.0, 0}});
    TrackPhotometry(dark, path);
    EXPECT_EQ(dark.peakMagnitude1, NoMagnitude);
    EXPECT_EQ(dark.peakMagnitude2, NoMagnitude);
    EXPECT_EQ(dark.integratedMagnitude1, NoMagnitude);
    EXPECT_EQ(dark.integratedMagnitude2, NoMagnitude);
}

}  // namespace
