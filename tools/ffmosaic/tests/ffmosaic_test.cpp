// ffmosaic run as a child on a site of simulated-sky cameras made in a temporary folder: which
// cameras and files it takes, a star where ERFA puts it, the TIFF read back by tiffinfo and
// python3-pil, the listing removed; failures ending at once.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cal/cal_file.h"
#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/cal/plate_model.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "base/program_lookup.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/station/cal_files.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;

namespace {

namespace fs = std::filesystem;
using common::text::Format;

constexpr int64_t kCalMs = 1797219000000LL;  // 2026-12-14 03:30:00 UT
constexpr double kLatitude = 45.0, kLongitudeWest = 75.0;
constexpr double kElevation = 55.0, kMinimumElevation = 50.0;

grabbers::sky::SkyConfig Sky(int camera, double azimuth, double latitude) {
    grabbers::sky::SkyConfig sky;
    sky.seed = 5;
    sky.cameras = {camera};
    sky.frameRate = 25.0;
    sky.fovWidthDeg = 90.0;
    sky.meteorIntervalSeconds = 0.0;
    sky.pointingAzDeg = azimuth;
    sky.pointingElDeg = kElevation;
    sky.siteLatitudeDeg = latitude;
    sky.siteLongitudeWestDeg = kLongitudeWest;
    return sky;
}

// A tiny FF file of the library under the given name (for cameras that must not be read).
void WriteSmallFF(const std::string& folder, const std::string& name, int camera) {
    const test_support::FFShape shape{48, 64, 8, camera, 1, 0, 25.0};
    test_support::WriteFF(
        folder, shape, [](int, std::vector<uint8_t>& frame) { std::fill(frame.begin(), frame.end(), 30); }, name);
}

// The system's python3, where scripts/setup installs python3-pil (a python3 earlier on PATH,
// such as a developer's own, may lack it).
std::string Python() {
    if (fs::exists("/usr/bin/python3")) return "/usr/bin/python3";
    return os::FindProgram("python3", "").value_or("python3");
}

class FfmosaicSite : public testing::Test {
protected:
    void SetUp() override {
        ff_ = root_.Folder() + "ff/";
        cal_ = root_.Folder() + "cal/";
        fs::create_directories(ff_);
        fs::create_directories(cal_);
        // Camera 11 at the site looks north, 12 (9.99 km north) south; 13 lies 10.00 km away
        // and 14 has no frame rate: both have FF files but stay out.
        struct Site {
            int camera;
            double km;
            double rate;
        };
        // The latitudes to ten decimals, so that 10.00 km is not rounded to less.
        station_maker::SiteSpec sites{.latitudeDeg = kLatitude, .longitudeWestDeg = kLongitudeWest, .decimals = 10,
                                .frameRate = 25.0};
        for (const Site& s : std::vector<Site>{{11, 0.0, 25.0}, {12, 9.99, 25.0}, {13, 10.00001, 25.0}, {14, 0.0, 0.0}}) {
            const double latitude = kLatitude + s.km / 6378.0 * 180.0 / 3.141592654;
            latitudes_.push_back(latitude);
            sites.cameras.push_back(s.camera);
            sites.latitudeOf[s.camera] = latitude;
            sites.frameRateOf[s.camera] = s.rate;
        }
        std::string error;
        ASSERT_TRUE(station_maker::WriteSites(cal_, sites, &error)) << error;

        struct Block {
            int camera;
            double azimuth;
            int64_t offsetMs;
        };
        for (const Block& b : std::vector<Block>{{11, 0.0, 0}, {12, 180.0, -10000}, {12, 180.0, 10000}}) {
            const double latitude = b.camera == 11 ? latitudes_[0] : latitudes_[1];
            ASSERT_FALSE(grabbers::sky::RenderSkyFFfile(Sky(b.camera, b.azimuth, latitude), 0, kCalMs + b.offsetMs, ff_, &error).empty())
                << error;
        }
        for (int camera : {11, 12}) WriteCal(camera, camera == 11 ? 0.0 : 180.0, camera == 11 ? latitudes_[0] : latitudes_[1]);
        WriteSmallFF(ff_, "FF_000013_20261214_033000_000_0000000.bin", 13);
        WriteSmallFF(ff_, "FF_000014_20261214_033000_000_0000000.bin", 14);
        picked_ = ff_ + "FF_000011_20261214_033000_000_0000000.bin";
        ASSERT_TRUE(fs::exists(picked_));
    }

    // The sky's CAL file of the camera, with the centre's azimuth and elevation of its pointing.
    void WriteCal(int camera, double azimuth, double latitude) {
        grabbers::sky::SkyConfig sky = Sky(camera, azimuth, latitude);
        std::string error;
        const std::string path = grabbers::sky::WriteSkyCalFile(cal_, sky, 0, kCalMs, {kLongitudeWest, latitude, 0.25}, &error);
        ASSERT_FALSE(path.empty()) << error;
        CALrecord cal;
        common::cal::CALcameraParameters parameters;
        ASSERT_TRUE(common::cal::TryReadCALrecord(path, cal, parameters, &error)) << error;
        cal.azimCenterDeg = azimuth;
        cal.elevCenterDeg = kElevation;
        ASSERT_EQ(station_maker::WriteCalFile(cal_, cal, parameters, &error), path) << error;
        calPaths_.push_back(path);
    }

    test_support::ChildResult Run(const std::string& answers) {
        test_support::ChildOptions options;
        options.workingFolder = root_.Folder();
        options.input = answers;
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_CLOCK_SPEED"] = "1000";
        // The answers come on standard input; without a display the dialogs read them there.
        for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) options.env[display] = std::nullopt;
        return test_support::RunChild({test_support::SuiteProgram("ffmosaic")}, options);
    }

    // The same answers from an input script, offscreen, with nothing on standard input.
    test_support::ChildResult RunScripted(const std::string& answers) {
        std::string script;
        for (const std::string& line : test_support::Lines(answers)) script += "answer " + line + "\n";
        test_support::WriteAll(root_.Folder() + "answers.script", script);
        test_support::ChildOptions options;
        options.workingFolder = root_.Folder();
        options.env["ORVI_INPUT_SCRIPT"] = root_.Folder() + "answers.script";
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_CLOCK_SPEED"] = "1000";
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        return test_support::RunChild({test_support::SuiteProgram("ffmosaic")}, options);
    }

    std::string Answers(const std::string& elevation = "50") const {
        return "1\n" + elevation + "\n" + picked_ + "\n" + cal_ + "\n";
    }

    test_support::TempFolder root_;
    std::string ff_, cal_, picked_;
    std::vector<double> latitudes_;
    std::vector<std::string> calPaths_;
};

// The mosaic's place (row, column) of a direction, by ERFA: the tangent plane about the
// zenith point of camera 11's site at the picked file's time.
struct ErfaMosaic {
    double raZ = 0, decZ = 0, R = 0, delta = 0;
    ErfaMosaic(double jd, double latitudeDeg, double scaleArcmin) {
        const double lst = eraGmst82(jd, 0.0) - kLongitudeWest * ERFA_DD2R;
        const double phi = latitudeDeg * ERFA_DD2R;
        double ha = 0, dec = 0;
        eraAe2hd(0.0, 89.99 * ERFA_DD2R, phi, &ha, &dec);
        raZ = eraAnp(lst - ha);
        decZ = dec;
        eraAe2hd(0.0, kMinimumElevation * ERFA_DD2R, phi, &ha, &dec);
        double xi = 0, eta = 0;
        eraTpxes(eraAnp(lst - ha), dec, raZ, decZ, &xi, &eta);
        R = std::hypot(xi, eta);
        eraTpxes(raZ, decZ + scaleArcmin / 60.0 * ERFA_DD2R, raZ, decZ, &xi, &eta);
        delta = 2.0 * std::hypot(xi, eta);
    }
    // Standard X grows toward decreasing RA: X = -xi; column c has X = R - c delta.
    bool Place(double ra, double dec, double& row, double& col) const {
        double xi = 0, eta = 0;
        if (eraTpxes(ra, dec, raZ, decZ, &xi, &eta) != 0) return false;
        col = (R + xi) / delta;
        row = (eta + R) / delta;
        return true;
    }
};

TEST_F(FfmosaicSite, PaintsTheSiteFromItsCamerasAndWritesTheTiff) {
    const test_support::ChildResult run = Run(Answers());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  Meteor Station Mosaic Tool    2.30    \n"), std::string::npos);
    EXPECT_NE(run.output.find(" FF FF_000011_20261214_033000_000_0000000.bin \n"), std::string::npos) << run.output;
    // Of camera 12's two files, equally near in time, the first listed.
    EXPECT_NE(run.output.find(" FF FF_000012_20261214_032950_000_0000000.bin \n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FF_000013"), std::string::npos) << "10.00 km away";
    EXPECT_EQ(run.output.find("FF_000014"), std::string::npos) << "no frame rate";
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_.Folder() + "FFdirectorylisting_Mosaic.txt"));

    CALrecord cal;
    common::cal::CALcameraParameters parameters;
    std::string error;
    ASSERT_TRUE(common::cal::TryReadCALrecord(calPaths_[0], cal, parameters, &error)) << error;
    const double jd0 = JulianDateTime(2026, 12, 14, 3, 30, 0, 0);
    const ErfaMosaic place(jd0, latitudes_[0], cal.plateScaleArcmin);
    const long nstd = 2 * std::lround(place.R / place.delta) + 1;
    EXPECT_NE(run.output.find(Format(" Gnomic projection image size Nstd = %ld \n", nstd)), std::string::npos) << run.output;
    for (long w = 99; w < nstd; w += 100)
        EXPECT_NE(run.output.find(Format(" Mosaic complete to %ld %%\n", 100 * (w + 1) / nstd)), std::string::npos);

    const std::string tiff = test_support::ReadAll(ff_ + "Mosaic.TIF");
    ASSERT_EQ(tiff.size(), 186u + static_cast<size_t>(nstd * nstd));
    auto pixel = [&](long row, long col) { return static_cast<uint8_t>(tiff[186 + static_cast<size_t>(row * nstd + col)]); };
    // The zenith lies beyond both cameras' images: unseen, 255.
    EXPECT_EQ(pixel(nstd / 2, nstd / 2), 255);

    // The brightest calibration star of camera 11 in the mosaic's field, where ERFA puts it:
    // the darkest pixel (a bright star in a negative) within a pixel of its place.
    bool found = false;
    for (int k = 0; k < cal.nstars && !found; ++k) {
        double row = 0, col = 0;
        if (!place.Place(cal.stars[k].ra * ERFA_DD2R, cal.stars[k].dec * ERFA_DD2R, row, col)) continue;
        const long r = std::lround(row), c = std::lround(col);
        if (r < nstd / 2 + 20 || c < 5 || r >= nstd - 5 || c >= nstd - 5) continue;  // the north half (rows grow north)
        found = true;
        long bestR = r, bestC = c;
        for (long dr = -4; dr <= 4; ++dr)
            for (long dc = -4; dc <= 4; ++dc)
                if (pixel(r + dr, c + dc) < pixel(bestR, bestC)) bestR = r + dr, bestC = c + dc;
        EXPECT_LE(std::labs(bestR - r), 1) << "star " << k;
        EXPECT_LE(std::labs(bestC - c), 1) << "star " << k;
        EXPECT_LT(pixel(bestR, bestC), 100);
    }
    EXPECT_TRUE(found) << "no calibration star in the north half";

    // tiffinfo takes the file; python3-pil reads the same picture (WhiteIsZero: inverted).
    const test_support::ChildResult info =
        test_support::RunChild({os::FindProgram("tiffinfo", "").value_or("tiffinfo"), ff_ + "Mosaic.TIF"});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find(Format("Image Width: %ld Image Length: %ld", nstd, nstd)), std::string::npos) << info.output;
    const test_support::ChildResult pil = test_support::RunChild(
        {Python(), "-c",
         "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
         "print(im.size[0], im.size[1], im.mode, sum(im.getdata()))\n",
         ff_ + "Mosaic.TIF"});
    ASSERT_EQ(pil.exitCode, 0) << pil.output;
    long long inverted = 0;
    for (size_t p = 186; p < tiff.size(); ++p) inverted += 255 - static_cast<uint8_t>(tiff[p]);
    EXPECT_EQ(test_support::Lines(pil.output).at(0), Format("%ld %ld L %lld", nstd, nstd, inverted));
}

// Offscreen, an input script answers the two questions and both dialogs, as a person would.
TEST_F(FfmosaicSite, AnInputScriptAnswersItsQuestionsAndDialogs) {
    const test_support::ChildResult run = RunScripted(Answers());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Enter minimum elevation angle (typically 28 degrees): 50\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(ff_ + "Mosaic.TIF"));
}

TEST_F(FfmosaicSite, FailuresEndAtOnceWithExitCode1) {
    struct Case {
        const char* what;
        std::string answers;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"elevation 0", "1\n0\n", "The minimum elevation must lie between 0 and 90 degrees"},
        {"elevation 90", "1\n90\n", "The minimum elevation must lie between 0 and 90 degrees"},
        {"a mosaic past the TIFF limit", "1\n0.01\n" + picked_ + "\n" + cal_ + "\n", "is more than a TIFF file holds"},
        {"nobody to answer", "", "No answer to \"Enter the display option (0=average, 1=maxpixel):\""},
        {"FF dialog cancelled", "1\n50\n\n", "No FF file picked"},
        {"CAL folder dialog cancelled", "1\n50\n" + picked_ + "\n\n", "No CAL folder chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ChildResult run = Run(c.answers);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(ff_ + "Mosaic.TIF"));
    }
    fs::remove(calPaths_[1]);
    const test_support::ChildResult run = Run(Answers());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(" No CAL file exists for camera 12 \n"), std::string::npos) << run.output;
}

// A site row that places the cameras nowhere ends the run as an unreadable sites file does,
// naming its line: painted from it, the mosaic would be one black picture.
TEST_F(FfmosaicSite, SiteRowsOutOfTheirBoundsEndTheRunNamingTheLine) {
    const std::string sites = cal_ + "CameraSites.txt";
    const std::string good = test_support::ReadAll(sites);
    for (const char* latitude : {"1e300", "95"}) {
        SCOPED_TRACE(latitude);
        test_support::WriteAll(sites, good);
        std::string error;
        ASSERT_TRUE(station_maker::SetSitesColumn(sites, 1, latitude, &error)) << error;
        const test_support::ChildResult run = Run(Answers());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("CameraSites.txt is damaged: line 3 (camera 11): the latitude value \"") +
                                  latitude + "\" lies outside -90 to 90"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(ff_ + "Mosaic.TIF"));
    }
}

// A CAL value that no camera has (a centre column of -1e300, a plate of 0, a date of 13/45, ...)
// ends the run naming the file and the line, as nan does: painted from it, the camera's part of
// the sky would be wrong or missing without a word.
TEST_F(FfmosaicSite, CalValuesOutOfTheirRangeEndTheRunNamingFileAndLine) {
    const std::string good = test_support::ReadAll(calPaths_[1]);
    for (const station_maker::CalDamage& damage : station_maker::OutOfRangeCalDamages()) {
        SCOPED_TRACE(damage.what);
        test_support::WriteAll(calPaths_[1], good);
        ASSERT_TRUE(station_maker::SpoilCalFile(calPaths_[1], damage));
        const test_support::ChildResult run = Run(Answers());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("Calibration file " + calPaths_[1] + " is damaged: " + damage.said),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(ff_ + "Mosaic.TIF"));
    }
}

}  // namespace
