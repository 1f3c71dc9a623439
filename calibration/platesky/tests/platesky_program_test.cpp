// platesky run as a process on detection files and CAL files written by the library.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <chrono>
#include <cmath>

#include "calibration/platesky/tests/platesky_fixture.h"

using common::cal::CALrecord;
using common::detections::FTPMeteorRecord;

using namespace platesky_test;

namespace {

// Serves as the absolute tolerance for RA, declination and elevation, and for azimuth once its
// difference is scaled by the cosine of the elevation.
constexpr double kBound = 0.006;  // degrees: the printed precision of the CAL centre and the output

// Wraps a difference into -180 to 180 so that angles on either side of zero compare as neighbours:
// 359.9 and 0.1 give an fmod of 359.8, then -0.2. std::fmod keeps the sign of a - b, which is why
// both corrections are there.
double AngleDifferenceDeg(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// The forward plate polynomial, written out here on its own: standard coordinates of the
// centred pixel offsets x = col - colcen, y = rowcen - row.
void Forward(const CALrecord& cal, double x, double y, double& X, double& Y) {
    // The ten terms follow the coefficient order of Xcoef and Ycoef: 1, x, y, x², xy, y², x³, x²y,
    // xy², y³.
    const double terms[10] = {1, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y};
    // Fit order 1 uses the first 3 terms, order 2 the first 6, and any other order all 10.
    const int n = cal.fitOrder == 1 ? 3 : cal.fitOrder == 2 ? 6 : 10;
    X = Y = 0.0;
    for (int k = 0; k < n; ++k) {
        X += cal.Xcoef[k] * terms[k];
        Y += cal.Ycoef[k] * terms[k];
    }
}

// The pixel of standard coordinates, by Newton's method on the forward polynomial.
void Invert(const CALrecord& cal, double X, double Y, double& col, double& row) {
    // Starts at the plate centre, x = y = 0, and always runs 60 Newton steps, with no test for
    // convergence.
    double x = 0.0, y = 0.0;
    for (int iteration = 0; iteration < 60; ++iteration) {
        double fx, fy, ax, ay, bx, by;
        const double h = 1e-3;
        Forward(cal, x, y, fx, fy);
        Forward(cal, x + h, y, ax, ay);
        Forward(cal, x, y + h, bx, by);
        // The Jacobian comes from forward differences of 1e-3 pixel in x and in y around the
        // current guess.
        const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
        const double det = j11 * j22 - j12 * j21;
        const double ex = X - fx, ey = Y - fy;
        // Cramer's rule solves the 2 × 2 system J · (dx, dy) = (ex, ey), giving the Newton step
        // toward the wanted X, Y.
        x += (j22 * ex - j12 * ey) / det;
        y += (-j21 * ex + j11 * ey) / det;
    }
    // Undoes the centring that Forward assumes: x adds to the column, and y subtracts from the
    // row.
    col = cal.colcen + x;
    row = cal.rowcen - y;
}

// Local mean sidereal time (degrees) as the station computes it, west-positive longitude.
double StationSiderealDeg(double jd, double longitudeWestDeg) {
    // d counts days from JD 2451545.0, and t is the same span in Julian centuries of 36525 days.
    const double d = jd - 2451545.0, t = d / 36525.0;
    // Subtracting the west-positive longitude turns the Greenwich value into the station's local
    // one.
    double lst = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t - t * t * t / 3.871e7 - longitudeWestDeg;
    // fmod leaves a negative remainder for a negative sum, so the next line brings the result into
    // 0 to 360.
    lst = std::fmod(lst, 360.0);
    return lst < 0 ? lst + 360.0 : lst;
}

// One expected point of a chosen path, holding the values the output should give for it.
struct SkyPoint {
    double ra, dec, azimuth, elevation;  // degrees
};

// Each test gets a fresh temporary root. SetUp makes the Cal and FF folders and writes the sites
// of cameras 101, 102 and 103.
class PlateskyRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(cal);
        fs::create_directories(ff);
        WriteSites(cal, {101, 102, 103}, 45.0, 75.0);
    }
    // The output lives beside the input, with "C.txt" at the end of its name. Partial is that name
    // with ".partial" added: the copy that must not be left behind.
    std::string Applied() const { return ff + "FTPdetectinfo_0001_2026_12_14_01_00_00C.txt"; }
    std::string Partial() const { return Applied() + ".partial"; }
    // Tracks of the cameras at successive times, one point each.
    void WriteTracksOf(const std::vector<int>& cameras, const std::string& path) {
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
        std::vector<const FTPMeteorRecord*> pointers;
        // Tracks start at 02:10 on 14 December, one minute apart in camera order, and are numbered
        // 1, 2, ... by position.
        int minute = 10;
        for (int camera : cameras) {
            tracks.push_back(Track(camera, {2026, 12, 14, 2, minute++, 0, 0}, static_cast<int>(tracks.size()) + 1));
            // Two points each, at frames 12 and 14.
            AddPoint(*tracks.back(), 12.0, 320.0, 240.0);
            AddPoint(*tracks.back(), 14.0, 324.5, 238.25);
            pointers.push_back(tracks.back().get());
        }
        WriteDetections(path, ff, cal, pointers);
    }

    // Members are initialised in declaration order, so root must stay first: cal, ff and input are
    // all built from its folder.
    test_support::TempFolder root;
    std::string cal = root.Folder() + "Cal/";
    std::string ff = root.Folder() + "ArchivedFiles/2026_12_14_01_00_00/";
    std::string input = ff + "FTPdetectinfo_0001_2026_12_14_01_00_00.txt";
};

}  // namespace

TEST_F(PlateskyRun, AnOrder3PlateGivesChosenSkyPathsBackWithTheirHorizonCoordinates) {
    const Moment calibrated{2026, 12, 10, 22, 0, 0, 0};  // four days before: the rotation matters
    // An order-3 plate at 25 frames per second, calibrated four days before the tracks.
    const std::string calName = WriteCal(cal, *Plate(101, calibrated, 3, 25.0));
    auto plate = std::make_unique<CALrecord>();
    common::cal::CALcameraParameters parameters;
    // The plate is read back from the file so that the truth is built from the values as printed,
    // which are the ones platesky reads.
    common::cal::ReadCALrecord(cal + calName, *plate, parameters);
    const double jdCal = calibrated.Jd();
    const double dec0 = plate->decCenterDeg * ERFA_DD2R;

    struct Path {
        Moment start;
        double dx0, dy0, dxPerFrame, dyPerFrame;  // radians on the sky about the moving centre
    } paths[] = {
        {{2026, 12, 14, 1, 30, 5, 120}, 0.05, -0.03, -0.0009, 0.0004},
        {{2026, 12, 14, 3, 10, 0, 0}, -0.15, 0.12, 0.0012, -0.0011},
    };
    std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
    std::vector<std::vector<SkyPoint>> truth;
    for (const Path& p : paths) {
        auto track = Track(101, p.start, static_cast<int>(tracks.size()) + 1);
        std::vector<SkyPoint> points;
        const double jdTrack = p.start.Jd();
        // Frames 10 to 200 in steps of 10 give 20 points per path. At 25 frames per second, frame
        // f lies f / 25 seconds after the start.
        for (double f = 10.0; f <= 200.0; f += 10.0) {
            const double jd = jdTrack + f / 25.0 / 86400.0;
            // The plate centre's RA moves east with the sky's rotation since the calibration: the
            // days elapsed times the rotation in radians per day.
            const double centre = plate->raCenterRad + (jd - jdCal) * 6.300387726895508;
            // Dividing by cos(dec0) turns the eastward offset, an arc on the sky, into a
            // difference of RA.
            const double ra = centre + (p.dx0 + p.dxPerFrame * f) / std::cos(dec0);
            const double dec = dec0 + p.dy0 + p.dyPerFrame * f;
            double xi = 0, eta = 0;
            // eraTpxes returns 0 when the point projects properly onto the tangent plane at the
            // moving centre.
            ASSERT_EQ(eraTpxes(ra, dec, centre, dec0, &xi, &eta), 0);
            double col = 0, row = 0;
            Invert(*plate, -xi, eta, col, row);  // X grows toward decreasing RA
            AddPoint(*track, f, col, row);
            const double lst = StationSiderealDeg(jd, plate->longitudeDeg) * ERFA_DD2R;
            double az = 0, el = 0;
            // The hour angle is local sidereal time minus RA. The latitude goes to radians by
            // dividing by 57.29577951 degrees per radian.
            eraHd2ae(lst - ra, dec, plate->latitudeDeg / 57.29577951, &az, &el);
            // eraAnp puts RA into 0 to 2π before it becomes degrees, so the truth lies in 0 to
            // 360.
            points.push_back({eraAnp(ra) * ERFA_DR2D, dec * ERFA_DR2D, az * ERFA_DR2D, el * ERFA_DR2D});
        }
        truth.push_back(points);
        tracks.push_back(std::move(track));
    }
    // Both tracks go into one detection file, whose header names the fixture's FF and CAL folders.
    WriteDetections(input, ff, cal, {tracks[0].get(), tracks[1].get()});
    // Kept so the test can check afterwards that the input was only read.
    const std::string before = ReadAll(input);

    auto run = RunPlatesky({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The version banner, then the count of detections processed.
    EXPECT_NE(run.output.find("Meteor Station Platesky Tool    2.30"), std::string::npos);
    EXPECT_NE(run.output.find("Processing detect 2 of 2"), std::string::npos);
    EXPECT_NE(run.output.find("Done with Platesky processing"), std::string::npos);
    EXPECT_EQ(ReadAll(input), before) << "the input is never changed";
    // A successful run leaves only the finished output, with no partial copy.
    EXPECT_FALSE(fs::exists(Partial()));

    auto applied = ReadTracks(Applied());
    ASSERT_EQ(applied.size(), 2u);
    for (size_t t = 0; t < applied.size(); ++t) {
        // Each output track keeps all 20 points of its path.
        ASSERT_EQ(applied[t]->segments, static_cast<int>(truth[t].size()));
        EXPECT_EQ(applied[t]->calName, calName);
        for (size_t k = 0; k < truth[t].size(); ++k) {
            const SkyPoint& want = truth[t][k];
            // RA goes through AngleDifferenceDeg, so a truth of 359.999 and an output of 0.001
            // count as 0.002 apart.
            EXPECT_NEAR(AngleDifferenceDeg(applied[t]->ra[k], want.ra), 0.0, kBound) << t << " " << k;
            EXPECT_NEAR(applied[t]->dec[k], want.dec, kBound) << t << " " << k;
            // Azimuth errors count as the arc they make on the sky.
            EXPECT_NEAR(AngleDifferenceDeg(applied[t]->azimuth[k], want.azimuth) * std::cos(want.elevation * ERFA_DD2R), 0.0,
                        kBound)
                << t << " " << k;
            EXPECT_NEAR(applied[t]->elevation[k], want.elevation, kBound) << t << " " << k;
            // The pixels come back as they were read, within 0.005 pixel.
            EXPECT_NEAR(applied[t]->column[k], tracks[t]->column[k], 0.005);
            EXPECT_NEAR(applied[t]->row[k], tracks[t]->row[k], 0.005);
        }
    }
    // Count, summaries and points' pixels as in the input; only the CAL lines and sky values are new.
    EXPECT_EQ(LinesStartingWith(Applied(), "Meteor Count"), std::vector<std::string>{"Meteor Count = 000002"});
    // Track summary lines begin with the six-digit camera number, and they must match the input's
    // line for line.
    EXPECT_EQ(LinesStartingWith(Applied(), "000101 "), LinesStartingWith(input, "000101 "));
    // One CAL line per track: the file name padded to 27 characters.
    EXPECT_EQ(LinesStartingWith(Applied(), "CAL_"), std::vector<std::string>(2, Text("%-27s", calName.c_str())));
    // The header's CAL folder line names the folder exactly as given.
    EXPECT_EQ(LinesStartingWith(Applied(), "CAL folder = "), std::vector<std::string>{"CAL folder = " + cal});
}

TEST_F(PlateskyRun, TheCalibrationIsChosenAtEveryChangeOfCameraAsOfTheSunriseAfterTheNight) {
    // Camera 101: the newest file lies after the sunrise that follows the night and is not used.
    const std::string used101 = WriteCal(cal, *Plate(101, {2026, 12, 12, 3, 0, 0, 500}, 1, 25.0));
    // Older than used101, so it is not the newest valid file.
    WriteCal(cal, *Plate(101, {2026, 12, 10, 22, 0, 0, 0}, 1, 25.0));
    // Dated 18:00 on the 14th, after the 12:25 UT sunrise that ends the night of the 02:10 tracks.
    WriteCal(cal, *Plate(101, {2026, 12, 14, 18, 0, 0, 0}, 1, 25.0));
    // Camera 102: older-form names only.
    const std::string used102 = WriteCal(cal, *Plate(102, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0), true);
    WriteCal(cal, *Plate(102, {2026, 12, 11, 1, 0, 0, 0}, 1, 25.0), true);

    // The chosen counts are counts of "Latest cal filename is" lines. A choice is printed only
    // where the camera differs from the track before, so {101, 102, 101} chooses 101 twice and
    // {102, 102, 101} chooses 102 once.
    struct Case {
        std::vector<int> cameras;
        std::vector<std::string> calLines;
        int chosen101, chosen102;  // how often each camera's calibration is chosen
    } cases[] = {
        {{101}, {used101}, 1, 0},
        {{101, 102, 101}, {used101, used102, used101}, 2, 1},
        {{102, 102, 101}, {used102, used102, used101}, 1, 1},
    };
    for (const Case& c : cases) {
        // Removes the previous case's output so that each case reads only its own.
        fs::remove(Applied());
        WriteTracksOf(c.cameras, input);
        auto run = RunPlatesky({input});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::string> expected;
        for (const std::string& name : c.calLines) expected.push_back(Text("%-27s", name.c_str()));
        auto calLines = LinesStartingWith(Applied(), "CAL");
        calLines.erase(calLines.begin());  // the header's "CAL folder" line
        calLines.erase(calLines.begin());  // and "CAL file processed"
        EXPECT_EQ(calLines, expected) << run.output;
        EXPECT_EQ(LinesStartingWith(Applied(), "Meteor Count"),
                  std::vector<std::string>{Text("Meteor Count = %06d", static_cast<int>(c.cameras.size()))});
        EXPECT_EQ(Occurrences(run.output, "Latest cal filename is " + used101), c.chosen101) << run.output;
        EXPECT_EQ(Occurrences(run.output, "Latest cal filename is " + used102), c.chosen102) << run.output;
    }
}

TEST_F(PlateskyRun, AtAPolarSiteTheDayAfterTheLastTrackBoundsTheChoiceWithAWarning) {
    // Rewrites the site of camera 101 at latitude 80, where mid-December has no sunrise.
    WriteSites(cal, {101}, 80.0, 75.0);
    const std::string used = WriteCal(cal, *Plate(101, {2026, 12, 14, 20, 0, 0, 0}, 1, 25.0, 80.0));
    // The tracks fall at 02:10 and 02:11 on the 14th, so the bound is 02:11 on the 15th. The file
    // of 20:00 on the 14th lies before it and is used; this one, at 08:00 on the 15th, lies after
    // it and is not.
    WriteCal(cal, *Plate(101, {2026, 12, 15, 8, 0, 0, 0}, 1, 25.0, 80.0));
    WriteTracksOf({101, 101}, input);
    auto run = RunPlatesky({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("polar day or night"), std::string::npos) << run.output;
    EXPECT_EQ(LinesStartingWith(Applied(), "CAL_"), std::vector<std::string>(2, Text("%-27s", used.c_str())));
}

TEST_F(PlateskyRun, FailuresLeaveNoCopyAndTheInputAsItWas) {
    // Every case must end with exit code 1 and its message, leave neither output nor partial copy,
    // keep the input unchanged, and finish within 60 seconds.
    struct Case {
        const char* what;
        std::vector<int> cameras;
        std::string calFolderInHeader;  // empty: the real one
        const char* message;
    } cases[] = {
        {"a camera without CAL file", {101, 103, 101}, "", "No calibration file for camera number 103 - aborting"},
        {"no tracks", {}, "", "The FTP_detectinfo file has no tracks - aborting"},
        {"a CAL frame rate of 0", {101, 102}, "", "is damaged: line 11: the frame rate value \"0.000\" lies outside 0.1 to 10000"},
        {"a damaged CAL file", {101, 101, 102}, "", "damaged"},
        {"a CAL file whose centre RA is nan", {101, 102}, "", "is damaged: line 12: the centre RA value \"nan\""},
        {"a missing CAL folder with nobody to answer", {101}, "/nonexistent/Cal/", "Path tried= /nonexistent/Cal/"},
    };
    // Only cameras 101 and 102 get CAL files here, which is why camera 103's track ends the first
    // case.
    WriteCal(cal, *Plate(101, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
    // Camera 102's file has a frame rate of 0. Its name is kept because the damaged and nan cases
    // rework the same file.
    const std::string zeroRate = WriteCal(cal, *Plate(102, {2026, 12, 13, 1, 0, 0, 0}, 1, 0.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool damaged = std::string(c.what) == "a damaged CAL file";
        const bool notFinite = std::string(c.what) == "a CAL file whose centre RA is nan";
        if (damaged) {  // camera 102's file cut short after its first lines
            // Keeps only the first 400 characters of the file.
            WriteAll(cal + zeroRate, ReadAll(cal + zeroRate).substr(0, 400));
        }
        if (notFinite) {  // camera 102's file, of a frame rate of 25, with "nan" for its centre RA
            // Rewritten with a rate of 25 so that the nan centre RA is the file's only damage. The
            // next line reads it back under the name zeroRate.
            WriteCal(cal, *Plate(102, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
            std::string text = ReadAll(cal + zeroRate);
            // The value starts just after the '=' of the "Cal center RA" line and runs to that
            // line's CR. The whole span is replaced by "      nan".
            const size_t at = text.find('=', text.find("Cal center RA")) + 1;
            WriteAll(cal + zeroRate, text.replace(at, text.find('\r', at) - at, "      nan"));
        }
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
        std::vector<const FTPMeteorRecord*> pointers;
        for (int camera : c.cameras) {
            // One point per track, with tracks a minute apart from 02:10.
            tracks.push_back(Track(camera, {2026, 12, 14, 2, 10 + static_cast<int>(tracks.size()), 0, 0}));
            AddPoint(*tracks.back(), 12.0, 320.0, 240.0);
            pointers.push_back(tracks.back().get());
        }
        // Only the missing-folder case puts another CAL folder into the header.
        WriteDetections(input, ff, c.calFolderInHeader.empty() ? cal : c.calFolderInHeader, pointers);
        const std::string before = ReadAll(input);
        // The run is timed, so a prompt waiting for an answer would show up as a failure at 60
        // seconds.
        const auto start = std::chrono::steady_clock::now();
        auto run = RunPlatesky({input});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(Applied()));
        EXPECT_FALSE(fs::exists(Partial()));
        EXPECT_EQ(ReadAll(input), before);
        EXPECT_LT(seconds, 60.0) << "nobody is waited for";
        // After the damaged and nan cases, camera 102's zero-rate file is written again so that
        // the later cases find it as before.
        if (damaged || notFinite) WriteCal(cal, *Plate(102, {2026, 12, 13, 1, 0, 0, 0}, 1, 0.0));
    }
}

// A CAL value that no camera has is damage, refused as nan is: platesky ends naming the file and
// the line, and leaves no copy, instead of writing tracks whose places look good and are wrong.
TEST_F(PlateskyRun, CalValuesOutOfTheirRangeEndTheRunNamingFileAndLine) {
    WriteTracksOf({101, 101}, input);
    const std::string before = ReadAll(input);
    // Each damage is applied to a freshly written file for camera 101, so a previous damage never
    // carries over.
    for (const station_maker::CalDamage& damage : station_maker::OutOfRangeCalDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string path = cal + WriteCal(cal, *Plate(101, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
        ASSERT_TRUE(station_maker::SpoilCalFile(path, damage));
        auto run = RunPlatesky({input});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The message names the file by its full path, followed by the damage's own wording.
        EXPECT_NE(run.output.find("Calibration file " + path + " is damaged: " + damage.said), std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(Applied()));
        EXPECT_FALSE(fs::exists(Partial()));
        EXPECT_EQ(ReadAll(input), before);
    }
}

TEST_F(PlateskyRun, AnOlderVersionIsWarnedAboutAndFullyApplied) {
    WriteCal(cal, *Plate(101, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
    WriteTracksOf({101, 101, 101}, input);
    std::string text = ReadAll(input);
    // "Processed with FTP 2.3" is 22 characters long, the count that the next replace uses.
    const size_t at = text.find("Processed with FTP 2.3");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "Processed with FTP 1.1");
    WriteAll(input, text);
    auto run = RunPlatesky({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The older version only draws a warning; all three tracks are still written and counted.
    EXPECT_NE(run.output.find("PlateskyTool should only be run on Reprocessed"), std::string::npos);
    EXPECT_EQ(ReadTracks(Applied()).size(), 3u);
    EXPECT_EQ(LinesStartingWith(Applied(), "Meteor Count"), std::vector<std::string>{"Meteor Count = 000003"});
}

TEST_F(PlateskyRun, OutputNamesForADottedFolderAndANameWithoutExtension) {
    WriteCal(cal, *Plate(101, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
    // A dot in the folder name must not be taken for the file's extension.
    const std::string dotted = root.Folder() + "Archive.v2/";
    fs::create_directories(dotted);
    struct Case {
        std::string input, applied;
    } cases[] = {
        {dotted + "FTPdetectinfo_0001.txt", dotted + "FTPdetectinfo_0001C.txt"},
        {dotted + "FTPdetectinfo_0002", dotted + "FTPdetectinfo_0002C.txt"},
    };
    for (const Case& c : cases) {
        WriteTracksOf({101}, c.input);
        auto run = RunPlatesky({c.input});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(ReadTracks(c.applied).size(), 1u) << c.applied;
    }
    // The output has exactly as many lines as the input; only the CAL lines and sky values differ.
    EXPECT_EQ(test_support::Lines(ReadAll(root.Folder() + "Archive.v2/FTPdetectinfo_0001.txt")).size(),
              test_support::Lines(ReadAll(dotted + "FTPdetectinfo_0001C.txt")).size());
}

TEST_F(PlateskyRun, HeaderFoldersWrittenOnWindowsAreConverted) {
    WriteCal(cal, *Plate(101, {2026, 12, 13, 1, 0, 0, 0}, 1, 25.0));
    std::string windowsCal = cal, windowsFF = ff;
    // Backslashes stand in for folders written on Windows.
    for (char& c : windowsCal) c = c == '/' ? '\\' : c;
    for (char& c : windowsFF) c = c == '/' ? '\\' : c;
    windowsCal.pop_back();  // no separator at the end
    WriteTracksOf({101}, input);
    std::string text = ReadAll(input);
    // "FF  folder = " is 13 characters. The FF folder is swapped for its backslashed form plus two
    // trailing spaces.
    text.replace(text.find("FF  folder = " + ff), 13 + ff.size(), "FF  folder = " + windowsFF + "  ");
    // The CAL folder also gets one trailing space and a stray CR.
    text.replace(text.find("CAL folder = " + cal), 13 + cal.size(), "CAL folder = " + windowsCal + " \r");
    WriteAll(input, text);
    auto run = RunPlatesky({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("does not exist"), std::string::npos) << run.output;
    // The output header has forward slashes, a closing separator and no padding.
    EXPECT_EQ(LinesStartingWith(Applied(), "CAL folder = "), std::vector<std::string>{"CAL folder = " + cal});
    EXPECT_EQ(LinesStartingWith(Applied(), "FF  folder = "), std::vector<std::string>{"FF  folder = " + ff});
}
