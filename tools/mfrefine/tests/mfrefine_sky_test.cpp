// mfrefine's sky step: a track without its CAL file keeps the sky coordinates it was read with
// and is sporadic, and does not keep the next track, calibrated, from its shower: the shower
// calendar is read at the first track that has a CAL file.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text/format.h"
#include "common/showers/showers.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_config.h"
#include "tests/support/files.h"
#include "tests/support/station/cal_files.h"
#include "tools/mfrefine/tests/refine_night.h"

using common::astro::JulianDateTime;
using common::detections::FTPMeteorRecord;
using common::showers::RadiantAltAzim;
using common::showers::TrackRadiantDistances;

namespace streaktest {
namespace {

using common::text::Format;

constexpr double kLatitude = 45.0, kLongitudeWest = 75.0;
constexpr double kPi = 3.14159265358979323846;

// A CAL file of the simulated sky's plate for the plan's camera, looking south 60 degrees up,
// calibrated at 03:00 UT of the night; its bare name.
std::string WriteCal(const StreakPlan& plan, const std::string& calFolder) {
    grabbers::sky::SkyConfig sky;
    sky.rows = plan.rows;
    sky.cols = plan.cols;
    sky.frameRate = plan.frameRate;
    sky.cameras = {plan.camera};
    sky.pointingAzDeg = 180.0;
    sky.pointingElDeg = 60.0;
    sky.siteLatitudeDeg = kLatitude;
    sky.siteLongitudeWestDeg = kLongitudeWest;
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 3;
    std::string error;
    const std::string path = grabbers::sky::WriteSkyCalFile(calFolder, sky, 0, int64_t{timegm(&t)} * 1000,
                                                            {kLongitudeWest, kLatitude, 0.25}, &error);
    EXPECT_FALSE(path.empty()) << error;
    return std::filesystem::path(path).filename().string();
}

std::string Calendar(const std::string& showerLines) {
    return "IMO working list\r\nCode Begin End SolLong RA Dec dRA dDec Dist Vg r ZHR Hb He\r\n-------\r\n" +
           showerLines;
}

void Unit(double ra, double dec, double v[3]) {
    v[0] = std::cos(dec) * std::cos(ra);
    v[1] = std::cos(dec) * std::sin(ra);
    v[2] = std::sin(dec);
}

// A radiant on the track's great circle, `back` radians behind point 1, with a velocity the
// association accepts for the track; false when none is above the horizon and fits.
bool PlaceRadiant(const FTPMeteorRecord& r, double jd, double& raDeg, double& decDeg, double& velocity) {
    const double f = 57.296;
    const int32_t a = 1, b = r.segments - 2;
    double p[3], q[3];
    Unit(r.ra[a] / f, r.dec[a] / f, p);
    Unit(r.ra[b] / f, r.dec[b] / f, q);
    double n[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) x /= nn;
    const double u[3] = {n[1] * p[2] - n[2] * p[1], n[2] * p[0] - n[0] * p[2], n[0] * p[1] - n[1] * p[0]};
    for (double backDeg : {25.0, 40.0, 60.0, 15.0}) {
        const double back = backDeg / 180.0 * kPi;
        double v[3];
        for (int i = 0; i < 3; ++i) v[i] = p[i] * std::cos(back) - u[i] * std::sin(back);
        double ra = std::atan2(v[1], v[0]);
        if (ra < 0) ra += 2 * kPi;
        // As the calendar file will hold it.
        raDeg = std::round(ra * 180.0 / kPi * 1e4) / 1e4;
        decDeg = std::round(std::asin(v[2]) * 180.0 / kPi * 1e4) / 1e4;
        const double raRad = raDeg * kPi / 180.0, decRad = decDeg * kPi / 180.0;
        double elevation = 0, azimuth = 0;
        if (RadiantAltAzim(jd, kLatitude, kLongitudeWest, raRad, decRad, elevation, azimuth) != 1) continue;
        auto at = [&](int32_t k) { return jd + r.frame[k] / r.frameRate / 86400.0; };
        std::vector<double> accepted;
        for (double vg = 11.0; vg <= 72.0; vg += 0.25) {
            const double d = TrackRadiantDistances(at(a), r.ra[a] / f, r.dec[a] / f, r.elevation[a] / f, at(b),
                                                   r.ra[b] / f, r.dec[b] / f, r.elevation[b] / f, vg, raRad, decRad,
                                                   (3.0 + 1.5) / f, 90.0);
            if (d >= 0.0 && d < 6.283) accepted.push_back(vg);
        }
        if (accepted.empty()) continue;
        velocity = accepted[accepted.size() / 2];
        return true;
    }
    return false;
}

TEST(MfrefineSkyTest, MissingCALOnTheFirstTrackStillLetsTheSecondFindItsShower) {
    RefineNight night;
    StreakPlan first;
    StreakPlan second;
    second.startRow = 80.0;
    second.startCol = 240.0;
    second.rowRate = 60.0;
    second.colRate = -160.0;
    second.firstFrame = 24;
    second.seed = 3;
    const std::string calName = WriteCal(second, night.CALFolder());
    const std::string firstName = StreakFFName(first, 5), secondName = StreakFFName(second, 9);
    ASSERT_EQ(WriteStreakFF(first, night.FFFolder(), firstName), "");
    ASSERT_EQ(WriteStreakFF(second, night.FFFolder(), secondName), "");
    const std::string input = night.WriteDetectionFile(
        {StreakTrack(first, firstName, "CAL_000123_20261201_030000_000.txt", 1.0, -1.0, 0.3),
         StreakTrack(second, secondName, calName, -1.2, 0.8, 0.3)});

    // A first run with a shower out of season finds the calibrated track's sky positions.
    const std::string outOfSeason = "OUT 06/01 06/30 80.0 10.0 10.0 0.0 0.0 3.0 30.0 2.5 10.0 100.0 80.0\r\n";
    test_support::WriteAll(night.Root() + "IMOcalendar.txt", Calendar(outOfSeason));
    const test_support::ChildResult run = night.Run({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("\n Missing CAL file " + night.CALFolder() + "CAL_000123_20261201_030000_000.txt \n\n"),
              std::string::npos)
        << run.output;
    const std::string refinedPath = night.Root() + "FTPdetectinfo_testR.txt";
    std::vector<FTPMeteorRecord> tracks = station_maker::ReadDetectionFile(refinedPath);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].ra[0], 100.0);  // as read
    EXPECT_EQ(tracks[0].dec[3], 20.15);
    EXPECT_NE(tracks[1].ra[0], 100.0);  // from the CAL file
    EXPECT_EQ(tracks[1].calName, calName);

    // Now a shower whose radiant lies behind the second track.
    const double jd = JulianDateTime(2026, 12, 14, 3, 30, 9, 0);
    double raDeg = 0, decDeg = 0, velocity = 0;
    ASSERT_TRUE(PlaceRadiant(tracks[1], jd, raDeg, decDeg, velocity));
    test_support::WriteAll(night.Root() + "IMOcalendar.txt",
                           Calendar(outOfSeason + Format("ZEN 12/01 12/31 262.0 %.4f %.4f 0.0 0.0 3.0 %.2f 2.5 10.0 "
                                                         "100.0 80.0\r\n",
                                                         raDeg, decDeg, velocity)));
    const test_support::ChildResult again = night.Run({input});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    tracks = station_maker::ReadDetectionFile(refinedPath);
    ASSERT_EQ(tracks.size(), 2u);
    const std::vector<std::string> lines = test_support::FileLines(night.FFFolder() + "RadiantAssocRefined.txt");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[2], "12/14/2026  03:30:05.000  spo  123  +9.9");
    // The photometry of the CAL file gives the magnitude (the detection file does not carry it).
    const std::string prefix = "12/14/2026  03:30:09.000  ZEN  123  ";
    ASSERT_EQ(lines[3].substr(0, prefix.size()), prefix);
    EXPECT_NE(lines[3].substr(prefix.size()), "+9.9");
    EXPECT_EQ(lines[7], "    ZEN      1");
    EXPECT_EQ(lines[8], "Unknown      1");
}

// A CAL file holding a value no camera has (a centre column of -1e300, a plate of 0, a date of
// 13/45, ...) counts as missing, as a nan does: mfrefine says what is wrong, file and line, and
// the track keeps the sky it was read with, magnitude 9.9 and no shower.
TEST(MfrefineSkyTest, CalValuesOutOfTheirRangeAreSaidAndTheTracksKeepTheirSky) {
    RefineNight night;
    StreakPlan plan;
    plan.frameCount = 2;  // one field pair: nothing to search, the sky step alone
    const std::string ffName = StreakFFName(plan, 7);
    ASSERT_EQ(WriteStreakFF(plan, night.FFFolder(), ffName), "");
    const std::vector<std::string> names = station_maker::WriteDamagedCalCopies(
        night.CALFolder() + WriteCal(plan, night.CALFolder()), station_maker::OutOfRangeCalDamages());
    ASSERT_EQ(names.size(), station_maker::OutOfRangeCalDamages().size());
    std::vector<FTPMeteorRecord> tracks;
    for (const std::string& name : names) {
        tracks.push_back(StreakTrack(plan, ffName, name, 1.0, 1.0, 0.0));
        tracks.back().segments = 3;
    }
    const test_support::ChildResult run = night.Run({night.WriteDetectionFile(tracks)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(station_maker::DamagedCalFilesNotSaid(run.output, night.CALFolder(), names,
                                                    station_maker::OutOfRangeCalDamages()),
              std::vector<std::string>{})
        << run.output;
    const std::vector<FTPMeteorRecord> refined = station_maker::ReadDetectionFile(night.Root() + "FTPdetectinfo_testR.txt");
    ASSERT_EQ(refined.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(refined[k].ra[0], tracks[k].ra[0]) << names[k];
        EXPECT_EQ(refined[k].elevation[2], tracks[k].elevation[2]) << names[k];
    }
    const std::string association = test_support::ReadAll(night.FFFolder() + "RadiantAssocRefined.txt");
    EXPECT_EQ(test_support::CountOf(association, "  spo  123  +9.9\r\n"), static_cast<int>(names.size())) << association;
}

// A track whose CAL file is damaged is not refined: the refined points would not be where its sky
// coordinates, as read, put them. It is written as read, with magnitude 9.9 and no shower, and
// the damage is said once, never as a missing file.
TEST(MfrefineSkyTest, ADamagedCalLeavesTheTrackUnrefinedWithOneMessage) {
    RefineNight night;
    StreakPlan plan;
    const std::string ffName = StreakFFName(plan, 7);
    ASSERT_EQ(WriteStreakFF(plan, night.FFFolder(), ffName), "");
    const station_maker::CalDamage& damage = station_maker::OutOfRangeCalDamages()[3];  // a latitude of 1e300
    const std::vector<std::string> names =
        station_maker::WriteDamagedCalCopies(night.CALFolder() + WriteCal(plan, night.CALFolder()), {damage});
    ASSERT_EQ(names.size(), 1u);
    const std::string input = night.WriteDetectionFile({StreakTrack(plan, ffName, names[0], 1.5, -1.5, 0.3)});
    const test_support::ChildResult run = night.Run({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test_support::CountOf(run.output, " Damaged CAL file: Calibration file " + night.CALFolder() + names[0] +
                                                    " is damaged: " + damage.said),
              1)
        << run.output;
    EXPECT_EQ(run.output.find("Missing CAL file"), std::string::npos) << run.output;
    const std::vector<FTPMeteorRecord> read = station_maker::ReadDetectionFile(input);
    const std::vector<FTPMeteorRecord> refined = station_maker::ReadDetectionFile(night.Root() + "FTPdetectinfo_testR.txt");
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(refined.size(), 1u);
    ASSERT_EQ(refined[0].segments, read[0].segments);
    for (int32_t k = 0; k < read[0].segments; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(refined[0].row[k], read[0].row[k]);
        EXPECT_EQ(refined[0].column[k], read[0].column[k]);
        EXPECT_EQ(refined[0].ra[k], read[0].ra[k]);
        EXPECT_EQ(refined[0].dec[k], read[0].dec[k]);
        EXPECT_EQ(refined[0].azimuth[k], read[0].azimuth[k]);
        EXPECT_EQ(refined[0].elevation[k], read[0].elevation[k]);
    }
    const std::string association = test_support::ReadAll(night.FFFolder() + "RadiantAssocRefined.txt");
    EXPECT_EQ(test_support::CountOf(association, "  spo  123  +9.9\r\n"), 1) << association;
}

}  // namespace
}  // namespace streaktest
