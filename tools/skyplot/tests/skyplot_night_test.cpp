// SkyPlot run as a child on a night made in a temporary station: the simulated sky's star
// catalogue, the camera site, a CAL file, a calendar with an active shower; which charts each
// mode writes, the track log byte for byte, stars and tracks where they belong on the charts.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/showers/shower_association.h"
#include "common/showers/showers.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "confirmation/trackvet/tests/night_fixture.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/station/station_files.h"
#include "tools/skyplot/gnomic_plot.h"
#include "tools/skyplot/sky_night.h"

using common::astro::LocalSiderealTime;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;

namespace {

namespace fs = std::filesystem;
using common::text::Format;
using nightfixture::Night;

// The extent passed to SkyPlot and the scale ErfaPixel assumes must agree: 70 degrees reach 1024
// pixels from the centre.
constexpr double kExtentDeg = 70.0;
constexpr double kDeg = 57.29577951;

// A decoded 8-bit BMP whose pixel bytes are palette indices.
struct Chart {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // top row first
    std::vector<uint8_t> palette;  // 1024 bytes: B, G, R, 0
    uint8_t At(int row, int col) const { return pixels[static_cast<size_t>(row) * width + col]; }
};

Chart ReadChart(const std::string& path) {
    Chart chart;
    const std::string bytes = test_support::ReadAll(path);
    // Only a 2048 by 2048 8-bit BMP fits: a 54-byte header and a 1024-byte palette make 1078 bytes
    // before the pixels. Any other size gives an empty chart of width 0, which the width
    // assertions catch.
    if (bytes.size() != 1078 + 2048u * 2048u) return chart;
    chart.width = chart.height = 2048;
    chart.palette.assign(bytes.begin() + 54, bytes.begin() + 1078);
    chart.pixels.resize(2048u * 2048u);
    // BMP rows are stored bottom up, so file row 2047 - r becomes row r.
    for (int r = 0; r < 2048; ++r)
        std::memcpy(chart.pixels.data() + static_cast<size_t>(r) * 2048, bytes.data() + 1078 + static_cast<size_t>(2047 - r) * 2048, 2048);
    return chart;
}

// The pixel of a direction on a chart centred at (ra0, dec0), by ERFA's tangent plane.
bool ErfaPixel(double ra, double dec, double ra0, double dec0, int& row, int& col) {
    double xi = 0, eta = 0;
    // eraTpxes projects (ra, dec) onto the tangent plane at (ra0, dec0) and returns non-zero when
    // it cannot, as for a point behind the plane.
    if (eraTpxes(ra, dec, ra0, dec0, &xi, &eta) != 0) return false;
    // Tangent-plane units per pixel: a point at tan(70 degrees) along an axis lands 1024 pixels
    // from the centre, at the chart's edge.
    const double scale = std::tan(kExtentDeg / kDeg) / 1024.0;
    // The axis signs follow the chart's orientation: for a centre at or north of the equator xi is
    // reversed, south of it eta is.
    const double x = (dec0 >= 0 ? -xi : xi) / scale, y = (dec0 >= 0 ? eta : -eta) / scale;
    // Rows grow downward from the centre row 1024, so y is subtracted, and truncation gives the
    // pixel.
    row = static_cast<int>(1024.0 - y);
    col = static_cast<int>(1024.0 + x);
    return true;
}

class SkyPlotNight : public testing::Test {
protected:
    void SetUp() override {
        night_.WriteSites({101});
        night_.WriteCalendar(radiantRA_, radiantDec_);
        cal_ = night_.WriteCal(101);
        // The night's first track: 03:30:10 UT + its peak frame.
        const FTPMeteorRecord zen = night_.ShowerTrack(101, 10, cal_, radiantRA_, radiantDec_);
        // Midnight computed as SkyPlot does from the first track: the FF file's Julian date plus
        // the peak frame at 25 frames a second, with the longitude in radians.
        midnight_ = skyplot::LocalMidnightJD(nightfixture::FFJulianDate(10) + zen.frame[0] / 25.0 / 86400.0,
                                             nightfixture::kLongitudeWest * 0.017453292522222223);
        // The midnight zenith in radians, which is the centre of the SPO_Zenith_Midnight chart.
        zenithRA_ = LocalSiderealTime(midnight_, nightfixture::kLongitudeWest) / kDeg;
        zenithDec_ = nightfixture::kLatitude / kDeg;

        // A plain sporadic track of about 5 deg/s, a fast one of 50 deg/s, and one with a point
        // behind the zenith chart (its mirror image would fall on the chart).
        FTPMeteorRecord plain = night_.PlainTrack(101, 20, cal_, 8);
        FTPMeteorRecord fast = night_.PlainTrack(101, 30, cal_, 6);
        // The fast track keeps one RA, 20 degrees below the zenith's, and climbs 2 degrees of Dec
        // per point.
        for (int k = 0; k < fast.segments; ++k) {
            fast.ra[k] = zenithRA_ * kDeg - 20.0;
            fast.dec[k] = 30.0 + 2.0 * k;
        }
        FTPMeteorRecord behind = night_.PlainTrack(101, 40, cal_, 5);
        for (int k = 0; k < behind.segments; ++k) {
            // These points lie 170 to 174 degrees of RA from the zenith at Dec -10, more than 90
            // degrees from the chart centre.
            behind.ra[k] = zenithRA_ * kDeg + 180.0 - 10.0 + k;
            behind.dec[k] = -10.0;
        }
        behind.ra[0] = zenithRA_ * kDeg + 30.0;  // the first point stays in front: the track is read
        behind.dec[0] = 60.0;
        // The shower track comes first, so it fixes the camera, the site and the midnight.
        tracks_ = {zen, plain, fast, behind};
        path_ = night_.WriteDetections(tracks_);

        // The simulated sky's stars and one bright star 10 degrees north-east of the midnight zenith.
        std::string error;
        ASSERT_TRUE(grabbers::sky::WriteSkyCatalog(night_.Root() + "STARS8TH_VBVRI.txt", 5, 0.05, &error)) << error;
        // The extra star sits 8 degrees of RA and 6 of Dec from the midnight zenith, at V 1.20.
        starRA_ = zenithRA_ + 8.0 / kDeg;
        starDec_ = zenithDec_ + 6.0 / kDeg;
        std::string catalog = test_support::ReadAll(night_.Root() + "STARS8TH_VBVRI.txt");
        // Appended in the catalogue's own layout: RA and Dec in degrees, V and three more numbers,
        // ending in CR LF.
        catalog += Format("%.6f %.6f 1.20 0.5 1.0 1.0\r\n", starRA_ * kDeg, starDec_ * kDeg);
        test_support::WriteAll(night_.Root() + "STARS8TH_VBVRI.txt", catalog);
    }

    // Runs SkyPlot in the station root, where it looks for the catalogue and the calendar.
    test_support::ChildResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{test_support::SuiteProgram("SkyPlot")};
        argv.insert(argv.end(), args.begin(), args.end());
        test_support::ChildOptions options;
        options.workingFolder = night_.Root();
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_CLOCK_SPEED"] = "1000";
        // Qt runs without a display.
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        // With the input script variable cleared, an unanswered prompt has nobody to answer it;
        // the failure cases depend on this.
        options.env["ORVI_INPUT_SCRIPT"] = std::nullopt;
        return test_support::RunChild(argv, options);
    }

    std::vector<std::string> Charts() const {
        std::vector<std::string> names;
        // Charts are written beside the detection file, in the FF folder.
        for (const auto& entry : fs::directory_iterator(night_.FFFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") names.push_back(name);
        }
        // Sorted, so the list compares in order with each case's expected names.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Only the BMPs are removed; each run rewrites the log.
    void RemoveOutputs() {
        for (const std::string& name : Charts()) fs::remove(night_.FFFolder() + name);
    }

    Night night_;
    double radiantRA_ = 0, radiantDec_ = 0;
    std::string cal_, path_;
    double midnight_ = 0, zenithRA_ = 0, zenithDec_ = 0, starRA_ = 0, starDec_ = 0;
    std::vector<FTPMeteorRecord> tracks_;
};

TEST_F(SkyPlotNight, EachModeWritesItsChartsWhereTracksWereDrawn) {
    struct Case {
        const char* mode;
        std::vector<std::string> charts;
    };
    const std::string day = "SKYPLOT_20261214_";
    // Mode 1 writes no pre-10 PM or post-2 AM chart and no LOW chart, because none of their
    // windows or associations holds a track. Mode 7 matches no branch.
    const std::vector<Case> cases = {
        {"1", {day + "SPO_Pole_AllNight.bmp", day + "SPO_Zenith_Midnight.bmp", day + "ZEN.bmp"}},
        {"-2", {day + "ZEN.bmp"}},
        {"3", {day + "SPO_Zenith_Midnight.bmp"}},
        {"4", {day + "SPO_Pole_AllNight.bmp"}},
        {"7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        RemoveOutputs();
        const test_support::ChildResult run = Run({c.mode, "6.0", Format("%g", kExtentDeg), path_});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The version as printed with %4.2f.
        EXPECT_NE(run.output.find("  Sky Plots   2.30    \n"), std::string::npos);
        EXPECT_NE(run.output.find("Date = 2026/12/14\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\n Done with FTP_SkyPlot \n"), std::string::npos);
        EXPECT_EQ(Charts(), c.charts);
        if (std::string(c.mode) == "-2") {
            const Chart chart = ReadChart(night_.FFFolder() + day + "ZEN.bmp");
            ASSERT_EQ(chart.palette.size(), 1024u);
            // Byte 0 of the palette is entry 0's blue; 255 there means the background is white in
            // a negative mode.
            EXPECT_EQ(chart.palette[0], 255);  // entry 0 white
            // Entry 254's red byte, the colour of a track's last point, is 0: black on white.
            EXPECT_EQ(chart.palette[4 * 254 + 2], 0);  // the rest black
        }
        if (std::string(c.mode) == "7") {
            // Mode 7 draws nothing, so the log holds only its date line.
            EXPECT_EQ(test_support::ReadAll(night_.FFFolder() + day + "TrackLog.txt"), "Date = 2026/12/14\r\n");
        }
    }
}

TEST_F(SkyPlotNight, TheLogListsTheDrawnTracksAndTheChartsShowStarsAndTracks) {
    const test_support::ChildResult run = Run({"1", "6.0", Format("%g", kExtentDeg), path_});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The log, built from the tracks: the zenith charts list the sporadic tracks of the midnight
    // window (the shower track belongs to ZEN), the ZEN chart its track with distances.
    IMOshowerRecord showers[IMO_SHOWER_SLOTS] = {};
    // The calendar gives two active showers: ZEN at index 0, and LOW.
    const int32_t count = common::showers::ReadShowerCalendar(night_.Root() + "IMOcalendar.txt", midnight_, showers);
    ASSERT_EQ(count, 2);
    const std::string rule(79, '-');
    std::string spoRows, zenRows;
    for (size_t k = 0; k < tracks_.size(); ++k) {
        const FTPMeteorRecord& t = tracks_[k];
        const std::string head = Format("%06d  %02d/%02d/%04d  %02d:%02d:%02d  ", t.camera, t.month, t.day, t.year,
                                        t.hour, t.minute, t.second);
        if (k == 0) {
            // Its time as the reader takes it: the FF name's plus the peak frame.
            FTPMeteorFileInfo info;
            ReadFTPMeteorHeader(path_, info);
            ASSERT_TRUE(ReadFTPMeteorTrack(info));
            // The shower track's association is recomputed with the chart timing SkyPlot uses, so
            // its Dcpa matches byte for byte. The longitude argument, kLongitudeWest times pi/180
            // times kDeg, is that longitude in degrees.
            const common::showers::ShowerAssociation a =
                common::showers::AssociateShower(info.record, info.julianDates[0], nightfixture::kLatitude,
                                                 nightfixture::kLongitudeWest * 3.141592654 / 180.0 * kDeg, showers, count,
                                                 common::showers::ChartTiming());
            ASSERT_EQ(a.index, 0);
            // Drad by the spherical law of cosines, the separation LogRow prints.
            const double drad = std::acos(std::sin(t.dec[0] / kDeg) * std::sin(radiantDec_) +
                                          std::cos(t.dec[0] / kDeg) * std::cos(radiantDec_) *
                                              std::cos(t.ra[0] / kDeg - radiantRA_)) *
                                kDeg;
            zenRows += head + Format("RA=%6.1lf  DEC=%6.1lf  Drad=%6.1lf  Dcpa=%6.1lf\r\n", t.ra[0], t.dec[0], drad,
                                     a.distance * kDeg);
        } else {
            spoRows += head + Format("%6.1lf  %6.1lf\r\n", t.ra[0], t.dec[0]);
        }
    }
    // Every sporadic track falls in the midnight window, so the SPO rows come only from the
    // midnight chart. The pole chart logs nothing, and LOW gets a header without rows.
    const std::string log = "Date = 2026/12/14\r\n" + rule + "\r\nActive Shower = SPO\r\n" + spoRows + rule +
                            "\r\nActive Shower = ZEN\r\n" + zenRows + rule + "\r\nActive Shower = LOW\r\n";
    EXPECT_EQ(test_support::ReadAll(night_.FFFolder() + "SKYPLOT_20261214_TrackLog.txt"), log);

    const Chart midnight = ReadChart(night_.FFFolder() + "SKYPLOT_20261214_SPO_Zenith_Midnight.bmp");
    ASSERT_EQ(midnight.width, 2048);
    // The bright star: a 13-pixel diamond about its ERFA pixel.
    int row = 0, col = 0;
    // The star's pixel by ERFA, independent of the program's own projection.
    ASSERT_TRUE(ErfaPixel(starRA_, starDec_, zenithRA_, zenithDec_, row, col));
    // Points of the star's marker that must be colour 255; (-2, -2) lies outside it.
    for (const auto& [dr, dc] : std::vector<std::pair<int, int>>{{0, 0}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}, {1, 1}})
        EXPECT_EQ(midnight.At(row + dr, col + dc), 255) << dr << "," << dc;
    EXPECT_NE(midnight.At(row - 2, col - 2), 255);

    // Tracks: every point but the last in the speed colour, the last 254.
    struct Expect {
        size_t track;
        int colour;
    };
    // Track 1 expects its speed colour. The fast track's speed colour is expected to equal 254,
    // the colour also used for last points.
    for (const Expect& e : std::vector<Expect>{{1, skyplot::SpeedColour(skyplot::TrackAngularSpeed(tracks_[1]), skyplot::GnomicPlot{})},
                                               {2, 254}}) {
        const FTPMeteorRecord& t = tracks_[e.track];
        ASSERT_GT(e.colour, 2);
        for (int k = 0; k < t.segments; ++k) {
            ASSERT_TRUE(ErfaPixel(t.ra[k] / kDeg, t.dec[k] / kDeg, zenithRA_, zenithDec_, row, col));
            // At each point's pixel, the last point shows 254 and the others the track's colour.
            EXPECT_EQ(midnight.At(row, col), k == t.segments - 1 ? 254 : e.colour) << "track " << e.track << " point " << k;
        }
    }
    // The track with points behind the chart: its first point drawn, its mirrored points not.
    const FTPMeteorRecord& behind = tracks_[3];
    ASSERT_TRUE(ErfaPixel(behind.ra[0] / kDeg, behind.dec[0] / kDeg, zenithRA_, zenithDec_, row, col));
    // The first point, in front of the plane, is drawn, so its pixel is not 0.
    EXPECT_NE(midnight.At(row, col), 0);
    for (int k = 1; k < behind.segments; ++k) {
        // Where the unguarded projection would put it: through the centre to the other side.
        const double ra = behind.ra[k] / kDeg, dec = behind.dec[k] / kDeg;
        const double da = ra - zenithRA_;
        // D is the cosine of the point's distance from the centre; below 0 the point lies more
        // than 90 degrees away.
        const double D = std::sin(zenithDec_) * std::sin(dec) + std::cos(zenithDec_) * std::cos(dec) * std::cos(da);
        ASSERT_LT(D, 0.0);
        const double scale = std::tan(kExtentDeg / kDeg) / 1024.0;
        // The plain gnomonic formulas divide by that negative D, which throws the point through
        // the centre to the opposite side.
        const double x = -std::cos(dec) * std::sin(da) / D / scale;
        const double y = (std::sin(dec) * std::cos(zenithDec_) - std::sin(zenithDec_) * std::cos(dec) * std::cos(da)) / D / scale;
        const int r = static_cast<int>(1024 - y), c = static_cast<int>(1024 + x);
        // The mirrored pixel must fall on the chart, or checking it would prove nothing.
        ASSERT_TRUE(r >= 3 && r <= 2045 && c >= 3 && c <= 2045) << "the mirror image falls on the chart";
        // A value of 254 there would mean the point was drawn mirrored.
        EXPECT_NE(midnight.At(r, c), 254) << k;
    }
}

TEST_F(SkyPlotNight, FailuresEndAtOnceWithTheirCodes) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"extent 0", {"1", "6", "0", path_}, 1, "The angle extent off center must be above 0 degrees"},
        {"negative extent", {"1", "6", "-5", path_}, 1, "The angle extent off center must be above 0 degrees"},
        {"no mode and nobody to answer", {}, 1, "No answer to \"Enter display mode:"},
        {"no file and nobody to choose", {"1", "6", "60"}, 1, "Did not get a FTPdetectinfo pathname from user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ChildResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // A chart that cannot be written is named, the others are made, the exit code says so.
    fs::create_directories(night_.FFFolder() + "SKYPLOT_20261214_ZEN.bmp");
    const test_support::ChildResult run = Run({"1", "6", "70", path_});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("Chart not written: Cannot open BMP file " + night_.FFFolder() + "SKYPLOT_20261214_ZEN.bmp"),
              std::string::npos)
        << run.output;
    // The other charts are still written.
    EXPECT_TRUE(fs::is_regular_file(night_.FFFolder() + "SKYPLOT_20261214_SPO_Zenith_Midnight.bmp"));
}

// A folder given as the detection file, or a site that places the camera nowhere, ends the run
// as an unreadable file does: exit 1, no log and no chart.
TEST_F(SkyPlotNight, AFolderOrASiteRowOutOfItsBoundsMakesNothing) {
    // No file starting with SKYPLOT_ may exist: neither a log nor a chart.
    auto nothingWritten = [&] {
        for (const auto& entry : fs::directory_iterator(night_.FFFolder()))
            EXPECT_NE(entry.path().filename().string().rfind("SKYPLOT_", 0), 0u) << entry.path();
    };
    // A folder named like a detection file.
    const std::string folder = night_.FFFolder() + "FTPdetectinfo_folder.txt";
    fs::create_directories(folder);
    test_support::ChildResult run = Run({"1", "6", "70", folder});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(" Cannot open FTP detection log file " + folder + " for reading"), std::string::npos)
        << run.output;
    nothingWritten();

    struct Bad {
        int column;  // 1 latitude, 2 longitude
        const char* text;
        const char* refusal;
    };
    for (const Bad& bad : {Bad{1, "1e300", "the latitude value \"1e300\" lies outside -90 to 90"},
                           Bad{1, "95", "the latitude value \"95\" lies outside -90 to 90"},
                           Bad{2, "nan", "the longitude value \"nan\" is not a finite number"}}) {
        SCOPED_TRACE(bad.text);
        // The sites file is rewritten whole before each case, so only one column is bad at a time.
        night_.WriteSites({101});
        std::string error;
        // Replaces the given column of camera 101's row with the bad text.
        ASSERT_TRUE(station_maker::SetSitesColumn(night_.CALFolder() + "CameraSites.txt", bad.column, bad.text, &error))
            << error;
        run = Run({"1", "6", "70", path_});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("CameraSites.txt is damaged: line 3 (camera 101): " + std::string(bad.refusal)),
                  std::string::npos)
            << run.output;
        nothingWritten();
    }
}

TEST_F(SkyPlotNight, AFileWithoutTracksMakesNoChart) {
    // A detection file holding no tracks.
    const std::string empty = night_.WriteDetections({}, "FTPdetectinfo_empty.txt");
    const test_support::ChildResult run = Run({"1", "6", "70", empty});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // SkyPlot returns 0 before opening the log, so no chart exists.
    EXPECT_NE(run.output.find("No tracks in"), std::string::npos) << run.output;
    EXPECT_TRUE(Charts().empty());
}

}  // namespace
