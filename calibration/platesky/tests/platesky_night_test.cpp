// platesky on a night of the simulated sky: grab2255 captures a few seconds of four simulated
// cameras, the stand-in detector reports the meteors the sky drew, and the cameras' CAL files
// were made by skycal three days earlier, so the sky's rotation since the calibration matters.
// Every point must land where the sky's own plate put it at that frame's time.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <memory>

#include "calibration/platesky/tests/platesky_fixture.h"
#include "platform/grabbers/sky/sky_config.h"
#include "platform/grabbers/sky/sky_plate.h"
#include "base/listing.h"
#include "tests/support/station/station_maker.h"

using common::astro::JulianDateTime;
using common::astro::Standard2RADec;
using common::cal::CALrecord;
using common::cal::Polyxy2Standard;
using common::detections::FTPMeteorRecord;

using namespace platesky_test;

namespace {

constexpr double kBound = 0.006;  // degrees
constexpr double kLatitude = 45.0, kLongitudeWest = 75.0;

double AngleDifferenceDeg(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

}  // namespace

TEST(PlateskyNight, EveryPointOfASimulatedNightLandsWhereTheSkyPutIt) {
    test_support::TempFolder root;
    station_maker::StationSpec spec;
    spec.folder = root.Folder() + "station";
    spec.programsFrom = ORVI_BIN_DIR;
    spec.framesPerFF = 32;
    spec.latitudeDeg = kLatitude;
    spec.longitudeWestDeg = kLongitudeWest;
    std::string error;
    ASSERT_TRUE(station_maker::MakeStation(spec, &error)) << error;
    const std::string base = spec.folder + "/";
    const std::string calFolder = base + "ORVI/Cal/";

    // The station's own CAL files are an hour old: replace them by skycal's of three days ago.
    for (const std::string& name : FileNames(calFolder, "CAL_*.txt")) fs::remove(calFolder + name);
    test_support::ChildOptions calOptions;
    calOptions.env["ORVI_CLOCK_OFFSET_S"] = "-259200";
    auto skycal = test_support::RunChild({Program("skycal"), "--site", "45", "75", "0.25", calFolder, "101",
                                             "102", "103", "104"},
                                            calOptions);
    ASSERT_EQ(skycal.exitCode, 0) << skycal.output;
    ASSERT_EQ(FileNames(calFolder, "CAL_*.txt").size(), 4u);

    test_support::ChildOptions night;
    night.env["ORVI_GRABBER"] = "simulated";
    night.env["QT_QPA_PLATFORM"] = "offscreen";
    night.env["ORVI_SKY_TRUTH_LOG"] = base + "SkyTruth.txt";
    night.env["ORVI_SKY_METEOR_INTERVAL_S"] = "0.7";
    night.env["ORVI_SKY_FIRST_METEOR_S"] = "0.2";
    night.env["ORVI_INPUT_SCRIPT"] = std::nullopt;
    auto capture = test_support::RunChild(
        {base + "bin/grab2255", "1", "101", "102", "103", "104", "2", "0.0015", base}, night);
    ASSERT_EQ(capture.exitCode, 0) << capture.output;

    std::string merged;
    for (const auto& session : fs::directory_iterator(base + "ORVI/ArchivedFiles")) {
        for (const std::string& name : FileNames(session.path().string(), "FTPdetectinfo_*.txt"))
            if (name.find("Subset") == std::string::npos) merged = session.path().string() + "/" + name;
    }
    ASSERT_FALSE(merged.empty());
    const std::string before = ReadAll(merged);

    auto run = RunPlatesky({merged});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadAll(merged), before);
    const std::string applied = merged.substr(0, merged.size() - 4) + "C.txt";

    auto input = ReadTracks(merged);
    auto output = ReadTracks(applied);
    ASSERT_GE(output.size(), 3u) << "the night should hold meteors";
    ASSERT_EQ(output.size(), input.size());
    EXPECT_EQ(LinesStartingWith(applied, "Meteor Count"),
              std::vector<std::string>{Text("Meteor Count = %06d", static_cast<int>(output.size()))});
    EXPECT_EQ(LinesStartingWith(applied, "00010"), LinesStartingWith(merged, "00010")) << "summary lines";

    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.cameras = {101, 102, 103, 104};
    const std::vector<std::string> calNames = FileNames(calFolder, "CAL_*.txt");
    int points = 0;
    for (size_t t = 0; t < output.size(); ++t) {
        const FTPMeteorRecord& track = *output[t];
        const int channel = track.camera - 101;
        ASSERT_GE(channel, 0);
        ASSERT_LT(channel, 4);
        EXPECT_EQ(track.calName, calNames[static_cast<size_t>(channel)]);
        EXPECT_EQ(track.segments, input[t]->segments);
        const double jdFF = JulianDateTime(track.year, track.month, track.day, track.hour, track.minute,
                                           track.second, track.millisecond);
        for (int k = 0; k < track.segments; ++k, ++points) {
            // The sky's plate at the frame's time, applied to the point's pixel.
            const double jd = jdFF + track.frame[k] / track.frameRate / 86400.0;
            const int64_t unixMs = std::llround((jd - 2440587.5) * 86400000.0);
            CALrecord plate = grabbers::sky::SkyPlateCalRecord(grabbers::sky::SkyChannelPlate(sky, channel, unixMs),
                                                               track.camera, unixMs, track.frameRate);
            double x = 0, y = 0, ra = 0, dec = 0;
            Polyxy2Standard(plate, track.column[k], track.row[k], x, y);
            Standard2RADec(x, y, plate.raCenterRad, plate.decCenterRad, ra, dec);
            EXPECT_NEAR(AngleDifferenceDeg(track.ra[k], ra * ERFA_DR2D), 0.0, kBound) << t << " " << k;
            EXPECT_NEAR(track.dec[k], dec * ERFA_DR2D, kBound) << t << " " << k;

            // ERFA's horizon coordinates of the truth at the station's sidereal time.
            const double d = jd - 2451545.0, T = d / 36525.0;
            const double lst = std::fmod(280.46061837 + 360.98564736629 * d + 0.000387933 * T * T -
                                             T * T * T / 3.871e7 - kLongitudeWest,
                                         360.0);
            double az = 0, el = 0;
            eraHd2ae(lst * ERFA_DD2R - ra, dec, kLatitude * ERFA_DD2R, &az, &el);
            // Azimuth errors count as the arc they make on the sky (near the zenith a tiny step moves
            // the azimuth far).
            EXPECT_NEAR(AngleDifferenceDeg(track.azimuth[k], az * ERFA_DR2D) * std::cos(el), 0.0, kBound) << t << " " << k;
            EXPECT_NEAR(track.elevation[k], el * ERFA_DR2D, kBound) << t << " " << k;
        }
    }
    EXPECT_GE(points, 6);
}
