// The pieces of platesky on their own: output names, the sunrise after the night, the CAL
// choice and the rotation of the sky since the calibration.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/platesky/applied_names.h"
#include "calibration/platesky/cal_choice.h"
#include "common/detections/track_sky_positions.h"
#include "calibration/platesky/tests/platesky_fixture.h"
#include "base/listing.h"

using namespace platesky_test;

// The C goes before the file name's last extension, and any extension becomes ".txt" (".TXT" too).
// A dot in a folder such as "Archive.v2" is left alone, and a name without an extension gains
// "C.txt".
TEST(PlateskyNames, TheExtensionComesFromTheFileNameOnly) {
    struct Case {
        const char* input;
        const char* applied;
    } cases[] = {
        {"/st/ORVI/ArchivedFiles/2026_12_14_01_00_00/FTPdetectinfo_0001.txt",
         "/st/ORVI/ArchivedFiles/2026_12_14_01_00_00/FTPdetectinfo_0001C.txt"},
        {"/st/Archive.v2/FTPdetectinfo_0001", "/st/Archive.v2/FTPdetectinfo_0001C.txt"},
        {"/st/Archive.v2/FTPdetectinfo_0001.TXT", "/st/Archive.v2/FTPdetectinfo_0001C.txt"},
        {"/st/x.y.txt", "/st/x.yC.txt"},
        {"relative.txt", "relativeC.txt"},
        {"noextension", "noextensionC.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(platesky::AppliedFileName(c.input), c.applied) << c.input;
}

TEST(PlateskyNames, TheCopyInProgressIsNoDetectionFileToTheWindowPrograms) {
    const std::string applied = "/st/ArchivedFiles/s/FTPdetectinfo_0001C.txt";
    const std::string partial = platesky::PartialFileName(applied);
    EXPECT_EQ(fs::path(partial).parent_path(), fs::path(applied).parent_path());
    EXPECT_FALSE(os::MatchesMask(fs::path(partial).filename().string(), "FTPdetectinfo_*.txt"));
    // "C.txt" sits in partial at the same place where it ends applied. So partial is applied's
    // name with more characters after it, which also keeps it out of the mask above.
    EXPECT_EQ(partial.find("C.txt") + 5, applied.size()) << "the window programs look for \"C.txt\" at the end";
    EXPECT_NE(partial, applied);
}

TEST(PlateskySunrise, TheSunriseAfterTheLastTrackIsWithinADayOfIt) {
    // In radians, with the longitude west-positive.
    const double latitude = 45.0 / 57.29577951, longitudeWest = 75.0 / 57.29577951;
    const double jdLast = Moment{2026, 12, 14, 9, 30, 0, 0}.Jd();
    // The track's own date, an earlier date of the night and a date after it give one sunrise.
    bool noSunrise = true;
    // The night's date, 14 December, with the last track at 09:30 UT.
    const double rise = platesky::SunriseAfterNight(2026, 12, 14, latitude, longitudeWest, jdLast, &noSunrise);
    EXPECT_FALSE(noSunrise);
    EXPECT_GE(rise, jdLast);
    EXPECT_LE(rise, jdLast + 1.0);
    // Sunrise at 45 N, 75 W in mid December is near 12:25 UT.
    const double expected = Moment{2026, 12, 14, 12, 25, 0, 0}.Jd();
    // Allowed 20 minutes either way.
    EXPECT_NEAR(rise, expected, 20.0 / 1440.0);
    // Dates of the 10th, 13th and 20th all give the same sunrise within 10 minutes, so the sunrise
    // comes from the last track, not from the given date. A null flag pointer is accepted.
    for (int day : {10, 13, 20}) {
        const double other = platesky::SunriseAfterNight(2026, 12, day, latitude, longitudeWest, jdLast, nullptr);
        EXPECT_GE(other, jdLast);
        EXPECT_LE(other, jdLast + 1.0);
        EXPECT_NEAR(other, rise, 10.0 / 1440.0) << day;
    }
}

TEST(PlateskySunrise, WithoutASunriseTheDayAfterTheLastTrackIsUsed) {
    const double jdLast = Moment{2026, 12, 14, 2, 0, 0, 0}.Jd();
    struct Case {
        double latitudeDeg;
        int month;
    } cases[] = {{80.0, 12}, {-80.0, 6}, {80.0, 6}, {-85.0, 12}};
    for (const Case& c : cases) {
        bool noSunrise = false;
        const double rise =
            platesky::SunriseAfterNight(2026, c.month, 14, c.latitudeDeg / 57.29577951, 0.5, jdLast, &noSunrise);
        EXPECT_TRUE(noSunrise) << c.latitudeDeg << " " << c.month;
        // Exactly one day after the last track.
        EXPECT_EQ(rise, jdLast + 1.0);
    }
}

TEST(PlateskyCalChoice, TheNewestFileValidAtSunriseOfTheCameraOrOfTheOlderForm) {
    test_support::TempFolder folder;
    // The files are empty, so the choice goes by their names only.
    for (const char* name : {"CAL_000101_20261210_220000_000.txt", "CAL_000101_20261214_180000_000.txt",
                             "CAL_000101_20261212_030000_500.txt", "CAL102_20261211_010000_000.txt",
                             "CAL102_20261213_010000_000.txt", "CAL_001010_20261213_000000_000.txt",
                             "CAL103_20261213_000000_000.txt", "CAL_000103_20261201_000000_000.txt"})
        WriteAll(folder.File(name), "");
    // The sunrise of 12:25 UT on the 14th.
    const double rise = Moment{2026, 12, 14, 12, 25, 0, 0}.Jd();
    struct Case {
        int camera;
        double jdRise;
        const char* expected;  // nullptr: no file
    } cases[] = {
        // The file after the sunrise is the newest but is not used.
        {101, rise, "CAL_000101_20261212_030000_500.txt"},
        {101, Moment{2026, 12, 11, 12, 25, 0, 0}.Jd(), "CAL_000101_20261210_220000_000.txt"},
        // Only files of the older form.
        {102, rise, "CAL102_20261213_010000_000.txt"},
        // A file of the current form is preferred even when an older-form one is newer.
        {103, rise, "CAL_000103_20261201_000000_000.txt"},
        // Camera 1010's file is not camera 101's, nor anything of camera 104's.
        {104, rise, nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        // Returns whether a file was found and puts its name in name.
        const bool found = platesky::ChooseCALfile(folder.Folder(), c.camera, c.jdRise, name);
        EXPECT_EQ(found, c.expected != nullptr) << c.camera;
        if (c.expected != nullptr) {
            EXPECT_EQ(name, c.expected) << c.camera;
        }
    }
}

TEST(PlateskyRotation, ThePerFrameRotationOfA25HzCameraAtFrames0And256) {
    auto calibration = std::make_unique<common::detections::SkyCalibration>();
    calibration->cal = *Plate(101, {2026, 12, 10, 22, 0, 0, 0}, 1, 25.0);
    calibration->cal.raCenterRad = 123.456 / 57.29577951;
    calibration->cal.decCenterRad = 45.5 / 57.29577951;
    calibration->cal.calName = "CAL_000101_20261210_220000_000.txt";
    // Zeroing the constant terms maps the centre pixel to standard coordinates 0, 0, which is the
    // plate centre itself.
    calibration->cal.Xcoef[0] = 0.0;
    calibration->cal.Ycoef[0] = 0.0;
    calibration->cal.inverseValid = 0;
    calibration->site.latitude = 45.0 / 57.29577951;
    // Fills in perFrame and jdCal, which the next lines check.
    common::detections::PrepareCalibration(*calibration);

    // The per-frame rotation is 7.292115424647578e-5 radians per second divided by 25 frames per
    // second, about 2.9168e-6 radians.
    EXPECT_EQ(calibration->perFrame, 7.292115424647578e-5 / 25.0);
    const double jdTrack = Moment{2026, 12, 14, 2, 0, 0, 0}.Jd();
    const double jdCal = Moment{2026, 12, 10, 22, 0, 0, 0}.Jd();
    EXPECT_EQ(calibration->jdCal, jdCal);
    // The rotation over the days since calibration. 6.300387726895508 equals 7.292115424647578e-5
    // × 86400.
    const double daily = (jdTrack - jdCal) * 6.300387726895508;
    EXPECT_EQ(common::detections::RotationSinceCalibration(*calibration, jdTrack), daily);
    const double ra0 = calibration->cal.raCenterRad;
    EXPECT_EQ(common::detections::CentreRA(*calibration, jdTrack, 0.0), ra0 + daily + 0.0);
    // Frame 256 adds 256 × 2.9168e-6 ≈ 7.467e-4 radians, about 0.0428 degrees.
    EXPECT_EQ(common::detections::CentreRA(*calibration, jdTrack, 256.0), ra0 + daily + 256.0 * (7.292115424647578e-5 / 25.0));

    // A point on the plate centre takes the centre's RA: frame 256 lies 256 x 7.29e-5 / 25 radians
    // further east than frame 0.
    auto track = Track(101, {2026, 12, 14, 2, 0, 0, 0});
    AddPoint(*track, 0.0, calibration->cal.colcen, calibration->cal.rowcen);
    AddPoint(*track, 256.0, calibration->cal.colcen, calibration->cal.rowcen);
    common::detections::ApplyCalibration(*calibration, jdTrack, *track);
    EXPECT_EQ(track->calName, "CAL_000101_20261210_220000_000.txt");
    // The output RA is in degrees, reduced modulo 360.
    const double expected0 = std::fmod((ra0 + daily) * 57.2957795, 360.0);
    EXPECT_NEAR(track->ra[0], expected0, 1e-6);
    EXPECT_NEAR(track->ra[1] - track->ra[0], 256.0 * 7.292115424647578e-5 / 25.0 * 57.2957795, 1e-6);
    // The declination comes back through 57.2957795 instead of the 57.29577951 that made it, hence
    // 45.5 scaled by the ratio of the two.
    EXPECT_NEAR(track->dec[0], 45.5 * 57.2957795 / 57.29577951, 1e-9);
}
