// showermatch run as a child on a night made in a temporary station: tracks of a shower, tracks
// that do not fit it, short tracks, a missing CAL file; both lists read back byte for byte, the
// radiant elevations against ERFA.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cal/plate_model.h"
#include "common/showers/showers.h"
#include "common/tests/shower_track.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "confirmation/trackvet/tests/night_fixture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

using common::cal::TrackPhotometry;
using common::detections::FTPMeteorRecord;
using common::showers::RadiantAltAzim;

namespace {

using common::text::Format;
using nightfixture::Night;

// This must match AssociationList's 90-dash rule, because the lists are compared byte for byte.
const std::string kRule(90, '-');

// A shower track of the plan, named and numbered as the night's tracks are.
FTPMeteorRecord PlannedTrack(int camera, int second, const std::string& calName, double ra,
                             double dec, int segments, bool approaching, double speedFactor, int number) {
    // The track is built from the radiant plan, then given the FF name, CAL file, camera and time
    // fields the night's tracks carry.
    showertest::TrackPlan plan;
    plan.jd = nightfixture::FFJulianDate(second);
    plan.latitudeDeg = nightfixture::kLatitude;
    plan.longitudeWestDeg = nightfixture::kLongitudeWest;
    plan.radiantRA = ra;
    plan.radiantDec = dec;
    plan.velocity = 35.0;
    plan.segments = segments;
    plan.approaching = approaching;
    plan.speedFactor = speedFactor;
    plan.frameRate = nightfixture::kRate;
    FTPMeteorRecord r = showertest::MakeShowerTrack(plan);
    r.ffName = nightfixture::FFName(camera, second);
    r.calName = calName;
    r.camera = camera;
    r.meteorNumber = number;
    r.year = nightfixture::kYear;
    r.month = nightfixture::kMonth;
    r.day = nightfixture::kDay;
    r.hour = nightfixture::kHour;
    // Seconds past 59 roll over into the minute: second 75 becomes kMinute + 1 and second 15.
    r.minute = nightfixture::kMinute + second / 60;
    r.second = second % 60;
    return r;
}

// The working folder is the night's root, where IMOcalendar.txt is written. The no-argument case
// below relies on the child having no input script set, so nobody answers its dialog.
test_support::ChildResult RunShowermatch(const Night& night, const std::vector<std::string>& args) {
    std::vector<std::string> argv{test_support::SuiteProgram("showermatch")};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::ChildOptions options;
    options.workingFolder = night.Root();
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    options.env["ORVI_CLOCK_SPEED"] = "1000";
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    options.env["ORVI_INPUT_SCRIPT"] = std::nullopt;
    return test_support::RunChild(argv, options);
}

// The radiant's elevation (degrees) by ERFA: mean sidereal time of 1982, UT1 = UTC.
double ErfaElevation(double jd, double ra, double dec) {
    // The local sidereal time is GMST minus the west longitude in radians, and lst - ra is the
    // radiant's hour angle.
    const double lst = eraGmst82(jd, 0.0) - nightfixture::kLongitudeWest * ERFA_DD2R;
    double az = 0, el = 0;
    // eraHd2ae returns elevation in radians, which is converted to degrees to compare with the
    // list's column.
    eraHd2ae(lst - ra, dec, nightfixture::kLatitude * ERFA_DD2R, &az, &el);
    return el * ERFA_DR2D;
}

std::string Header(const Night& night) {
    // This must equal the four lines Create writes: the FF folder, a rule, the column header and a
    // rule.
    return night.FFFolder() + "\r\n" + kRule + "\r\nMM/DD/YYYY  HH:MM:SS.MSC  IMO  +mag     CAM  Elrad\r\n" + kRule +
           "\r\n";
}

std::string Trailer(const std::vector<std::pair<std::string, int>>& counts, int unknown) {
    std::string text = kRule + "\r\nShower   Count\r\n-------  -----\r\n";
    // Each row is four spaces, the shower code, two spaces and the count right-aligned in five
    // columns, as Trailer writes it.
    for (const auto& [code, count] : counts) text += Format("    %s  %5d\r\n", code.c_str(), count);
    return text + Format("Unknown  %5d\r\n", unknown);
}

// The UT of the first segment (frame 20 at 25 Hz: 0.8 s into the FF file).
std::string RowTime(int second) { return Format("12/14/2026  03:30:%02d.800", second); }

double PeakMagnitude(FTPMeteorRecord track, const Night& night) {
    // The track is taken by value, so the photometry changes only this copy and leaves the listed
    // track as written.
    TrackPhotometry(track, night.CALFolder() + track.calName);
    return track.peakMagnitude2;
}

TEST(ShowermatchTest, ListsEachTrackByItsShowerAndCountsThePassedOver) {
    Night night;
    double ra = 0, dec = 0;
    // The calendar's radiant RA and Dec are returned through ra and dec, and every planned shower
    // track uses them.
    night.WriteCalendar(ra, dec);
    const std::string cal101 = night.WriteCal(101), cal102 = night.WriteCal(102);
    // In file order; what each one must give.
    struct Case {
        const char* what;
        int camera, second, segments;
        bool approaching;
        double speedFactor;
        bool calMissing;
        const char* list;  // "ZEN", "SPO" or "" (passed over)
    };
    // The short first track means the calendar is read at the second track. The 4-segment track
    // falls below the 5-segment limit, and the 8-segment track is still associated. The missing
    // CAL file gives SPO with 9.9 instead of ZEN.
    const std::vector<Case> cases = {
        {"a short first track", 101, 5, 3, false, 1.0, false, ""},
        {"receding at the shower's speed", 101, 10, 12, false, 1.0, false, "ZEN"},
        {"approaching the radiant", 101, 20, 12, true, 1.0, false, "SPO"},
        {"35 % too fast", 102, 30, 12, false, 1.35, false, "SPO"},
        {"4 segments", 102, 40, 4, false, 1.0, false, ""},
        {"missing CAL file", 102, 50, 12, false, 1.0, true, "SPO"},
        {"a second shower track", 102, 55, 8, false, 1.0, false, "ZEN"},
    };
    std::vector<FTPMeteorRecord> tracks;
    std::string showerRows, sporadicRows;
    std::vector<double> elevations;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        // This CAL name points to a file that is never written, so showermatch reports it as
        // missing.
        const std::string calName = c.calMissing ? "CAL_000102_20261214_010000_000.txt"
                                                 : (c.camera == 101 ? cal101 : cal102);
        tracks.push_back(PlannedTrack(c.camera, c.second, calName, ra, dec, c.segments, c.approaching,
                                      c.speedFactor, static_cast<int>(k + 1)));
        // The expected magnitude comes from the same TrackPhotometry call showermatch makes on the
        // same CAL file.
        const double magnitude = c.calMissing ? 9.9 : PeakMagnitude(tracks.back(), night);
        const std::string start = RowTime(c.second);
        if (std::string(c.list) == "ZEN") {
            double el = 0, az = 0;
            // The expected row uses the library's RadiantAltAzim, and ERFA's value is kept
            // alongside it for the independent check at the end.
            RadiantAltAzim(nightfixture::FFJulianDate(c.second), nightfixture::kLatitude,
                           nightfixture::kLongitudeWest, ra, dec, el, az);
            showerRows += Format("%s  ZEN  %+4.1lf  %06d  %+5.1lf\r\n", start.c_str(), magnitude, c.camera,
                                 el * 180.0 / 3.141592654);
            elevations.push_back(ErfaElevation(nightfixture::FFJulianDate(c.second), ra, dec));
        } else if (std::string(c.list) == "SPO") {
            sporadicRows += Format("%s  SPO  %+4.1lf  %06d\r\n", start.c_str(), magnitude, c.camera);
        }
    }
    const std::string path = night.WriteDetections(tracks);

    const test_support::ChildResult run = RunShowermatch(night, {path});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  Meteor Station Radiant Association  2.30 \n"), std::string::npos) << run.output;
    // The count read includes the two short tracks, so it is 7 and not 5.
    EXPECT_NE(run.output.find(" Reading 7 tracks from the FTPdetectinfo file\n\n\n"), std::string::npos);
    EXPECT_NE(run.output.find("\n Missing CAL file " + night.CALFolder() + "CAL_000102_20261214_010000_000.txt \n"),
              std::string::npos);
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);

    // Both lists end with the same trailer. Unknown 5 is 7 tracks minus the 2 ZEN: the two short
    // tracks plus the three SPO.
    const std::string trailer = Trailer({{"ZEN", 2}, {"LOW", 0}}, 5);
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocShowers.txt"), Header(night) + showerRows + trailer);
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocSporadics.txt"),
              Header(night) + sporadicRows + trailer);

    // The elevation column against ERFA's horizon coordinates of the radiant.
    const std::vector<std::string> rows = test_support::Lines(showerRows);
    ASSERT_EQ(rows.size(), elevations.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        // The last five characters of each shower row are the "%+5.1lf" elevation, such as
        // "+42.3".
        const double written = std::stod(rows[k].substr(rows[k].size() - 5));
        EXPECT_NEAR(written, elevations[k], 0.1) << rows[k];
    }
}

TEST(ShowermatchTest, WithNoActiveShowerEveryTrackIsSporadic) {
    Night night;
    double ra = 0, dec = 0;
    night.WriteCalendar(ra, dec);
    // The same calendar moved to January: nothing active on the night.
    std::string calendar = test_support::ReadAll(night.Root() + "IMOcalendar.txt");
    // Every occurrence of the range is replaced. Each search restarts from the beginning, and it
    // terminates because the new text no longer matches.
    for (size_t at = calendar.find("12/01 12/31"); at != std::string::npos; at = calendar.find("12/01 12/31"))
        calendar.replace(at, 11, "01/01 01/10");
    test_support::WriteAll(night.Root() + "IMOcalendar.txt", calendar);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks{night.PlainTrack(101, 10, cal, 6), night.PlainTrack(101, 20, cal, 2),
                                        night.PlainTrack(101, 30, cal, 9)};
    const std::string path = night.WriteDetections(tracks);
    const test_support::ChildResult run = RunShowermatch(night, {path});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // With no shower active the calendar gives showerCount 0, so the trailer has no shower rows
    // and all 3 tracks are Unknown.
    const std::string trailer = Trailer({}, 3);
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocShowers.txt"), Header(night) + trailer);
    const std::vector<std::string> sporadics = test_support::FileLines(night.FFFolder() + "RadiantAssocSporadics.txt");
    // The file has 4 header lines, 2 rows (the 2-segment track is skipped) and 4 trailer lines: a
    // rule, two heading lines and Unknown.
    ASSERT_EQ(sporadics.size(), 4u + 2u + 4u);
    EXPECT_EQ(sporadics[4].substr(0, 28), "12/14/2026  03:30:10.800  SP");
    EXPECT_EQ(sporadics[5].substr(0, 28), "12/14/2026  03:30:30.800  SP");
}

// A CAL file holding a value no camera has (a centre column of -1e300, a plate of 0, a date of
// 13/45, ...) counts as none, as a nan does: showermatch says what is wrong, file and line, and
// lists the shower's tracks as sporadic with magnitude 9.9 instead of a sky of nonsense.
TEST(ShowermatchTest, CalValuesOutOfTheirRangeAreSaidAndTheTracksHaveNoSky) {
    Night night;
    double ra = 0, dec = 0;
    night.WriteCalendar(ra, dec);
    const std::vector<std::string> names = night.WriteDamagedCals(101);
    std::vector<FTPMeteorRecord> tracks;
    // Track k is placed at second 2k, so each damaged CAL file has its own track and FF time.
    for (size_t k = 0; k < names.size(); ++k)
        tracks.push_back(PlannedTrack(101, 2 * static_cast<int>(k), names[k], ra, dec, 12, false, 1.0,
                                      static_cast<int>(k + 1)));
    const test_support::ChildResult run = RunShowermatch(night, {night.WriteDetections(tracks)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(station_maker::DamagedCalFilesNotSaid(run.output, night.CALFolder(), names,
                                                    station_maker::OutOfRangeCalDamages()),
              std::vector<std::string>{})
        << run.output;
    const std::string sporadics = test_support::ReadAll(night.FFFolder() + "RadiantAssocSporadics.txt");
    // Every track gets the missing-CAL treatment: listed as SPO with magnitude 9.9 on camera
    // 000101.
    EXPECT_EQ(test_support::CountOf(sporadics, "  SPO  +9.9  000101\r\n"), static_cast<int>(names.size())) << sporadics;
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocShowers.txt"),
              Header(night) + Trailer({{"ZEN", 0}, {"LOW", 0}}, static_cast<int>(names.size())));
}

TEST(ShowermatchTest, FailuresEndWithTheirCodeAndMessage) {
    struct Case {
        const char* what;
        bool missingFile, noArgument, unwritableFolder;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"detection file missing", true, false, false, 1, " Cannot open FTP detection log file "},
        {"no file and nobody to choose one", false, true, false, 1, "Did not get a FTPdetectinfo pathname from user"},
        {"FF folder not writable", false, false, true, 2, " Cannot open radiant association file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Night for each case keeps one case's files out of the next.
        Night night;
        double ra = 0, dec = 0;
        night.WriteCalendar(ra, dec);
        const std::string cal = night.WriteCal(101);
        std::string path = night.WriteDetections({night.PlainTrack(101, 10, cal, 6)});
        // This path lies in the root but is never written, so opening it fails with code 1.
        if (c.missingFile) path = night.Root() + "FTPdetectinfo_missing.txt";
        if (c.unwritableFolder) {
            // The header names an FF folder that does not exist.
            std::string text = test_support::ReadAll(path);
            // The first occurrence of the FF folder in the file is the header's folder line.
            // Pointing it at a subfolder that does not exist makes creating the list fail with
            // code 2.
            const size_t at = text.find(night.FFFolder());
            text.replace(at, night.FFFolder().size(), night.FFFolder() + "nothing/");
            test_support::WriteAll(path, text);
        }
        // Without an argument the dialog is asked, and its own message is expected because nobody
        // is there to answer.
        const test_support::ChildResult run = RunShowermatch(night, c.noArgument ? std::vector<std::string>{}
                                                                                   : std::vector<std::string>{path});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (c.missingFile) {
            EXPECT_NE(run.output.find("\n Enter CR to exit program \n"), std::string::npos);
        }
    }
}

// A folder is no detection file: refused as one that cannot be opened, and no list is written
// (its empty header would have put them in the working folder).
TEST(ShowermatchTest, AFolderAsTheDetectionFileIsRefusedAndWritesNothing) {
    Night night;
    // The name looks like a detection file, but the path is a folder.
    const std::string folder = night.Root() + "FTPdetectinfo_folder.txt";
    std::filesystem::create_directories(folder);
    const test_support::ChildResult run = RunShowermatch(night, {folder});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(" Cannot open FTP detection log file " + folder + " for reading"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Done with processing"), std::string::npos) << run.output;
    // rfind(prefix, 0) == 0 only for names that start with the prefix, so every file and folder
    // found recursively under the root must not be a list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(night.Root()))
        EXPECT_NE(entry.path().filename().string().rfind("RadiantAssoc", 0), 0u) << entry.path();
}

}  // namespace
