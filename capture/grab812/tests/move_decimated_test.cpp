// A decimated track moved to its full-resolution camera, against an independent computation of
// the pixel moves, RA and Dec (ERFA's tangent-plane routine) and azimuth and elevation (ERFA's
// hour angle to horizon routine); and the two-pass merge that writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern "C" {
#include <erfa.h>
}

#include "lib/capture/capture_log.h"
#include "capture/grab812/merge_812dec.h"
#include "capture/grab812/move_decimated.h"
#include "lib/capture/station_links.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::cal::CALrecord;
using common::cal::Polyxy2Standard;
using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorRecord;
using common::detections::WriteFTPMeteorRecord;

namespace {

// A calibration for camera 304, the full-resolution twin of decimated camera 312 when the first
// camera is 301. Its center, row 120 and column 176, is half of a 240 by 352 frame. Each axis has
// coefficients besides the scale of 0.11 degrees in radians, so a point's standard coordinates
// depend on both its row and its column.
CALrecord TestCal() {
    CALrecord cal;
    cal.camera = 304;
    cal.calName = "CAL_000304_20261214_150000_000.txt";
    cal.year = 2026, cal.month = 12, cal.day = 14, cal.hour = 15, cal.minute = 0, cal.second = 0, cal.millisecond = 0;
    cal.longitudeDeg = 75.5;  // west
    cal.latitudeDeg = 44.25;
    cal.frameRate = 29.97;
    cal.raCenterRad = 1.2345;
    cal.decCenterRad = 0.6789;
    cal.rowcen = 120.0;
    cal.colcen = 176.0;
    cal.fitOrder = 2;
    const double scale = 0.11 * 3.141592654 / 180.0;
    cal.Xcoef[1] = scale, cal.Xcoef[2] = 0.01 * scale, cal.Xcoef[3] = 1e-6;
    cal.Ycoef[1] = -0.012 * scale, cal.Ycoef[2] = scale, cal.Ycoef[5] = -2e-6;
    return cal;
}

// A three-point track in decimated pixels at frames 40, 40.5 and 41, so both the whole-frame and
// the half-frame row rules are used. Its sky values are all 1.0 and its intensities 500 to 502, so
// the test can see the move replace them.
FTPMeteorRecord DecimatedTrack(int camera) {
    FTPMeteorRecord t;
    t.ffName = "FF_000" + std::to_string(camera) + "_20261214_201502_250_0001024.bin";
    t.calName = "Uncalibrated";
    t.year = 2026, t.month = 12, t.day = 14, t.hour = 20, t.minute = 15, t.second = 2, t.millisecond = 250;
    t.camera = camera;
    t.meteorNumber = 1;
    t.frameRate = 29.97;
    t.pixelsPerFrame = 1.25;
    t.rho = 10.5;
    t.phi = 33.0;
    t.segments = 3;
    const double frames[3] = {40.0, 40.5, 41.0}, cols[3] = {20.0, 21.25, 22.5}, rows[3] = {30.0, 30.5, 31.0};
    for (int k = 0; k < 3; ++k) {
        t.frame[k] = frames[k];
        t.column[k] = cols[k];
        t.row[k] = rows[k];
        t.ra[k] = t.dec[k] = t.azimuth[k] = t.elevation[k] = 1.0;
        t.intensity[k] = 500 + k;
    }
    return t;
}

// The expected point, from the definitions and ERFA.
struct Expected {
    double col, row, ra, dec, az, el;
};
// Recomputes one point from the track as it was before the move. Only the track's first frame
// time, the CAL record and the plate model are used, so the result does not depend on grab812's
// own sky code.
Expected Independent(const CALrecord& cal, const FTPMeteorRecord& t, int k, int interleave) {
    Expected e{};
    const double f = t.frame[k];
    const bool whole = std::fabs(f - std::round(f)) < 0.001;
    e.col = 4.0 * t.column[k] + 1.5;
    const double r = t.row[k];
    // Interleave 0 takes the middle of the four full rows, 4r + 1.5. Interleaves 1 and 2 pick
    // opposite fields. With r = 30 at frame 40, interleave 1 gives 120 and interleave 2 gives 124.
    // At the half frame 40.5 with r = 30.5, they give 126 and 122.
    e.row = interleave == 0 ? 4 * r + 1.5 : interleave == 1 ? (whole ? 4 * r : 4 * r + 4) : (whole ? 4 * r + 4 : 4 * r);
    double x = 0, y = 0;
    Polyxy2Standard(cal, e.col, e.row, x, y);
    double d1 = 0, d2 = 0;
    eraCal2jd(t.year, t.month, t.day, &d1, &d2);
    // Julian dates of the FF start and of the CAL time. Each is ERFA's calendar day plus the day
    // fraction of its clock time.
    const double jdff = d1 + d2 + (t.hour + (t.minute + (t.second + t.millisecond / 1000.0) / 60.0) / 60.0) / 24.0;
    eraCal2jd(cal.year, cal.month, cal.day, &d1, &d2);
    const double jdcal = d1 + d2 + (cal.hour + (cal.minute + (cal.second + cal.millisecond / 1000.0) / 60.0) / 60.0) / 24.0;
    // The plate center RA is advanced for two spans, each times its own rate constant: the days
    // between the CAL and the FF start, and the frame's own time of f / frameRate seconds.
    const double ra0 = cal.raCenterRad + (jdff - jdcal) * 6.300387726895508 + f * 7.292115424647578e-5 / cal.frameRate;
    double ra = 0, dec = 0;
    eraTpsts(-x, y, ra0, cal.decCenterRad, &ra, &dec);  // standard X grows toward decreasing RA
    const double d = f / cal.frameRate / 86400.0 + jdff - 2451545.0, T = d / 36525.0;
    // Mean sidereal time in degrees, from the days d since J2000 (2451545.0) at the frame's time,
    // less the west longitude to make it local. eraAnp folds it into 0 to 2π radians.
    double lstDeg = 280.46061837 + 360.98564736629 * d + 0.000387933 * T * T - T * T * T / 38710000.0 - cal.longitudeDeg;
    const double lst = eraAnp(lstDeg * (3.14159265358979323846 / 180.0));
    double az = 0, el = 0;
    // The hour angle is local sidereal time minus RA. ERFA turns it and the declination into
    // azimuth and elevation at the station's latitude.
    eraHd2ae(lst - ra, dec, cal.latitudeDeg * (3.14159265358979323846 / 180.0), &az, &el);
    e.ra = eraAnp(ra) * (180.0 / 3.14159265358979323846);
    e.dec = dec * (180.0 / 3.14159265358979323846);
    e.az = az * (180.0 / 3.14159265358979323846);
    e.el = el * (180.0 / 3.14159265358979323846);
    return e;
}

// remainder folds the difference into -180 to 180 degrees. So an RA of 359.9999999 against
// 0.0000001 counts as 0.0000002 apart, not about 360.
double AngleDiff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

}  // namespace

TEST(MoveDecimatedTest, PointsMoveAndSkyCoordinatesMatchAnIndependentComputation) {
    const CALrecord cal = TestCal();
    for (int interleave : {0, 1, 2}) {
        FTPMeteorRecord t = DecimatedTrack(312);
        const FTPMeteorRecord before = t;
        // Camera 312 goes to 304, eight lower. The name's camera field follows it, and the CAL
        // name is taken. Pixels per frame and rho grow fourfold, from 1.25 to 5 and from 10.5 to
        // 42, while phi stays 33.
        ASSERT_TRUE(grab812::MoveDecimatedTrack(t, 304, cal, interleave));
        EXPECT_EQ(t.camera, 304);
        EXPECT_EQ(t.ffName, "FF_000304_20261214_201502_250_0001024.bin");
        EXPECT_EQ(t.calName, cal.calName);
        EXPECT_DOUBLE_EQ(t.pixelsPerFrame, 5.0);
        EXPECT_DOUBLE_EQ(t.rho, 42.0);
        EXPECT_DOUBLE_EQ(t.phi, 33.0);
        for (int k = 0; k < 3; ++k) {
            Expected e = Independent(cal, before, k, interleave);
            EXPECT_DOUBLE_EQ(t.column[k], e.col);
            EXPECT_DOUBLE_EQ(t.row[k], e.row) << "interleave " << interleave << " point " << k;
            EXPECT_LT(AngleDiff(t.ra[k], e.ra), 1e-6) << t.ra[k] << " " << e.ra;
            EXPECT_NEAR(t.dec[k], e.dec, 1e-6);
            EXPECT_LT(AngleDiff(t.azimuth[k], e.az), 1e-6) << t.azimuth[k] << " " << e.az;
            EXPECT_NEAR(t.elevation[k], e.el, 1e-6);
            // The move sets each intensity to 0.
            EXPECT_EQ(t.intensity[k], 0);
        }
    }
    // Interleave 2 (the 812's): rows 4r + 4 at whole frames, 4r at half frames.
    FTPMeteorRecord t = DecimatedTrack(312);
    // Worked values for interleave 2: row 30 at whole frame 40 becomes 4·30 + 4 = 124. Row 30.5 at
    // half frame 40.5 becomes 4·30.5 = 122. Column 20 becomes 4·20 + 1.5 = 81.5.
    ASSERT_TRUE(grab812::MoveDecimatedTrack(t, 304, cal, 2));
    EXPECT_DOUBLE_EQ(t.row[0], 124.0);
    EXPECT_DOUBLE_EQ(t.row[1], 122.0);
    EXPECT_DOUBLE_EQ(t.column[0], 81.5);
    FTPMeteorRecord other = DecimatedTrack(312);
    // Interleave 3 is refused.
    EXPECT_FALSE(grab812::MoveDecimatedTrack(other, 304, cal, 3));
}

TEST(MoveDecimatedTest, TwoPassMergeMovesDecimatedTracksIntoTheFirstFileOnly) {
    test_support::TempFolder folder;
    const std::string dir = folder.Folder();
    const int first = 301;
    // One subset file: a full-resolution track, a decimated one (camera first + 11) and one of a
    // camera of neither build's range.
    const std::string subset = dir + "FTPdetectinfo_800001_Subset.txt";
    // The subset file is written through slot 0. The 3 given on closing matches the three records
    // written to it.
    ASSERT_TRUE(CreateFTPMeteorFile(0, subset, dir, dir));
    FTPMeteorRecord full = DecimatedTrack(312);
    full.camera = 302;
    full.ffName = "FF_000302_20261214_201501_000_0000512.bin";
    full.second = 1, full.millisecond = 0;
    FTPMeteorRecord stranger = DecimatedTrack(312);
    stranger.camera = 999;
    stranger.ffName = "FF_000999_20261214_201503_000_0000512.bin";
    stranger.second = 3, stranger.millisecond = 0;
    // The middle record is DecimatedTrack(312) as built, still in decimated pixels with camera
    // 312.
    for (const FTPMeteorRecord& r : {full, DecimatedTrack(312), stranger}) ASSERT_TRUE(WriteFTPMeteorRecord(0, r));
    ASSERT_TRUE(CloseFTPMeteorFile(0, 3));

    std::vector<std::unique_ptr<capture::CameraRecords>> records;
    capture::MergeContext context;
    context.subsetFiles = {subset};
    // Every folder is the temporary one, so the subset file and both merged files lie in dir.
    context.capturedFolder = context.archiveFolder = context.calFolder = dir;
    // The name time gives both merged files their ending, 2026_12_14_20_00_00.
    context.nameTime = {2026, 12, 14, 20, 0, 0, 0};
    capture::CaptureLog log;
    context.log = &log;
    // Sixteen uncalibrated camera records, one per stream of the decimated build. records owns
    // them and the context only holds pointers, so records must outlive the merge.
    for (int i = 0; i < 16; ++i) {
        records.push_back(std::make_unique<capture::CameraRecords>());
        records.back()->Uncalibrated(context.nameTime);
        context.calibrations.push_back(records.back().get());
    }
    std::vector<std::vector<std::string>> archived;
    // Each archive call is kept as one list of FF names, so the test sees what each pass archived.
    context.archive = [&](const std::vector<std::string>& names) { archived.push_back(names); };

    // Pass one writes cameras 301 to 308, holding the 312 track moved to 304. Pass two writes 309
    // to 316, holding the 312 track unmoved. Camera 999 falls in neither range.
    capture::MergeOutcome outcome = grab812::MergeDecimatedNight(context, first, 2);
    EXPECT_EQ(outcome.exitCode, 0);
    ASSERT_EQ(outcome.mergedFiles.size(), 2u);
    EXPECT_EQ(outcome.mergedFiles[0], dir + "FTPdetectinfo_000301000308_2026_12_14_20_00_00.txt");
    EXPECT_EQ(outcome.mergedFiles[1], dir + "FTPdetectinfo_000309000316_2026_12_14_20_00_00.txt");
    ASSERT_EQ(archived.size(), 2u);
    // The first pass lists the name the moved track now carries, with camera 304 rather than 312.
    EXPECT_EQ(archived[0], (std::vector<std::string>{"FF_000302_20261214_201501_000_0000512.bin",
                                                     "FF_000304_20261214_201502_250_0001024.bin"}));
    EXPECT_EQ(archived[1], (std::vector<std::string>{"FF_000312_20261214_201502_250_0001024.bin"}));
    std::string pass1 = test_support::ReadAll(outcome.mergedFiles[0]);
    std::string pass2 = test_support::ReadAll(outcome.mergedFiles[1]);
    EXPECT_NE(pass1.find("FF_000304_20261214_201502_250_0001024.bin"), std::string::npos);
    EXPECT_EQ(pass1.find("FF_000312_"), std::string::npos);
    EXPECT_EQ(pass1.find("FF_000999_"), std::string::npos);
    EXPECT_NE(pass2.find("FF_000312_20261214_201502_250_0001024.bin"), std::string::npos);
    EXPECT_EQ(pass2.find("FF_000302_"), std::string::npos);
    EXPECT_EQ(outcome.tracks, 3);
}
