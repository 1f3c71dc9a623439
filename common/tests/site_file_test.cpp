/*
 * Tests the reading of a station's camera list. ReadSiteFile4Camera finds a camera's first row in
 * CameraSites.txt, reads the parameter file that row names from the same folder, and fills a
 * CameraSiteRecord. It ends the program on an unlisted camera, a file it cannot open, a parameter
 * file named with folder parts, or a value outside its bounds, while ReadCameraSiteRows only lists
 * the rows as written. Files are written both with LF and with CR LF plus trailing blanks, and the
 * death tests send stdout to stderr because the messages go to the console's standard output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "common/station/camera_sites.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::station::CameraSiteRecord;
using common::station::CameraSiteRow;
using common::station::ReadCameraSiteRows;
using common::station::ReadSiteFile4Camera;

namespace {

using test_support::WriteAll;

// Two header lines come first, then rows of camera, latitude and longitude in degrees, height,
// parameter file, code and station. Camera 123 is listed twice, and only its first row (ABC) is
// used.
const char* kSites =
    "Camera Latitude Longitude Height File Code Station\n"
    "------ -------- --------- ------ ---- ---- -------\n"
    "000007  40.0   -100.0  1.500  cam007.txt  XYZ  Other Place\n"
    "000123  45.0    -75.5  0.120  cam123.txt  ABC  Some Observatory\n"
    "000123  10.0     10.0  9.000  cam007.txt  DEF  Second Row\n";

// Values are taken by their line's place after the '=', not by label, as the "fps" and "focal"
// lines of the short-file test show. Responses 1 to 4 come back as 0.1 to 0.4 because each is
// divided by their sum, 10.
const char* kCamera123 =
    "Camera = Watec 902H2 Ultimate\n"
    "Lens = 12mm f/1.2\n"
    "Frame rate (Hz) = 29.97\n"
    "Focal length (mm) = 12.0\n"
    "Focal ratio = 1.2\n"
    "Pixel pitch H (um) = 8.6\n"
    "Pixel pitch V (um) = 8.3\n"
    "Response B = 1\n"
    "Response V = 2\n"
    "Response R = 3\n"
    "Response I = 4\n"
    "Vignetting (deg/pix) = 0.0012\n"
    "Gamma = 0.45\n";

// Writes CameraSites.txt and its parameter files; with windows set, as a file made there:
// CR LF line ends and trailing blanks.
std::string WriteSites(const test_support::TempFolder& dir, bool windows,
                       const std::string& camera123 = kCamera123) {
    // Each LF becomes three blanks plus CR LF, giving every line trailing blanks and a Windows
    // line end.
    auto convert = [&](std::string text) {
        if (!windows) return text;
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("   \r\n") : std::string(1, c);
        return out;
    };
    WriteAll(dir.File("CameraSites.txt"), convert(kSites));
    WriteAll(dir.File("cam123.txt"), convert(camera123));
    WriteAll(dir.File("cam007.txt"), convert("a = b\nc = d\nfps = 25\n"));
    return dir.File("CameraSites.txt");
}

}  // namespace

TEST(SiteFile, ReadsTheFirstRowOfTheCameraAndItsParameters) {
    // The same expectations must hold for both file styles.
    for (bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "CR LF and trailing blanks" : "LF");
        test_support::TempFolder dir;
        CameraSiteRecord site;
        ReadSiteFile4Camera(123, WriteSites(dir, windows), site);
        EXPECT_EQ(site.camera, 123);
        // The stored radians use pi = 3.141592654, not the full double value.
        EXPECT_NEAR(site.latitude, 0.785398163500, 1e-12);
        // 45 degrees times 3.141592654 / 180 is 0.7853981635, about 1e-10 away from the M_PI
        // value, so the 1e-11 check tells the two apart.
        EXPECT_GT(std::fabs(site.latitude - 45.0 * M_PI / 180.0), 1e-11);
        EXPECT_NEAR(site.longitude, -75.5 * 3.141592654 / 180.0, 1e-15);
        EXPECT_DOUBLE_EQ(site.height, 0.12);
        EXPECT_EQ(site.siteCode, "ABC");
        EXPECT_EQ(site.stationName, "Some Observatory");
        EXPECT_EQ(site.cameraDescription, "Watec 902H2 Ultimate");
        EXPECT_EQ(site.lensDescription, "12mm f/1.2");
        EXPECT_DOUBLE_EQ(site.frameRate, 29.97);
        EXPECT_DOUBLE_EQ(site.focalLength, 12.0);
        EXPECT_DOUBLE_EQ(site.focalRatio, 1.2);
        EXPECT_DOUBLE_EQ(site.pixelPitchH, 8.6);
        EXPECT_DOUBLE_EQ(site.pixelPitchV, 8.3);
        EXPECT_DOUBLE_EQ(site.spectralB, 0.1);
        EXPECT_DOUBLE_EQ(site.spectralV, 0.2);
        EXPECT_DOUBLE_EQ(site.spectralR, 0.3);
        EXPECT_DOUBLE_EQ(site.spectralI, 0.4);
        EXPECT_DOUBLE_EQ(site.vignetting, 0.0012);
        EXPECT_DOUBLE_EQ(site.gamma, 0.45);
    }
}

// Camera 7's file has three lines, so its third line gives the frame rate while focal length and
// responses stay 0. Reading camera 123 into the same record afterwards resets the fields its short
// file does not reach, such as gamma, instead of keeping the 7.0 placed there.
TEST(SiteFile, ShortParameterFileLeavesDefaultsNotAnEarlierCamerasValues) {
    test_support::TempFolder dir;
    std::string sites = WriteSites(dir, false, "Camera = short one\nLens = none\nfps = 25\nfocal = 8\n");
    CameraSiteRecord site;
    ReadSiteFile4Camera(7, sites, site);  // cam007.txt: frame rate only
    EXPECT_DOUBLE_EQ(site.frameRate, 25.0);
    EXPECT_DOUBLE_EQ(site.focalLength, 0.0);
    // All spectral values missing: a sum of 0 leaves them as read instead of NaN.
    EXPECT_EQ(site.spectralB, 0.0);
    EXPECT_FALSE(std::isnan(site.spectralI));

    site.gamma = 7.0;  // as if an earlier camera had been read into this record
    testing::internal::CaptureStdout();
    ReadSiteFile4Camera(123, sites, site);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(site.focalLength, 8.0);
    EXPECT_DOUBLE_EQ(site.gamma, 0.0);
    // The warning names the first value the file lacks; the four-line file ends before its fifth
    // value, the focal ratio.
    EXPECT_NE(console.find("ends before its focal ratio"), std::string::npos) << console;
}

// An unlisted camera exits with code 2, and an unreadable sites or parameter file exits with code
// 1. Each message starts with a blank, and the file-open ones end with a blank before the newline.
TEST(SiteFileDeath, MissingFilesUnlistedCamerasAndPathsEndTheProgram) {
    test_support::TempFolder dir;
    std::string sites = WriteSites(dir, false);
    CameraSiteRecord site;
    // The console messages go to stdout; the death test reads stderr.
    EXPECT_EXIT((::dup2(2, 1), ReadSiteFile4Camera(999, sites, site)), testing::ExitedWithCode(2),
                "^ Cannot find camera 999 in the [^\n]*/CameraSites\\.txt file\n$");
    EXPECT_EXIT((::dup2(2, 1), ReadSiteFile4Camera(123, dir.File("none.txt"), site)),
                testing::ExitedWithCode(1), "^ Cannot open the [^\n]*/none\\.txt file for reading \n$");
    std::filesystem::remove(dir.File("cam123.txt"));
    EXPECT_EXIT((::dup2(2, 1), ReadSiteFile4Camera(123, sites, site)), testing::ExitedWithCode(1),
                "^ Cannot open the camera file [^\n]*cam123\\.txt for reading \n$");
    // The parameter file must lie beside CameraSites.txt.
    WriteAll(dir.File("CameraSites.txt"), "h\nh\n000123 45 75 0.1 ..\\..\\etc\\passwd ABC Name\n");
    // A parameter file named with folder parts is refused with exit code 1; its message is not
    // matched, so no stdout redirect is needed.
    EXPECT_EXIT(ReadSiteFile4Camera(123, sites, site), testing::ExitedWithCode(1), "");
}


// A row or a camera file frame rate that no camera can have ends the program as an unreadable
// file does (exit 1), naming the file, its line and the value as written.
TEST(SiteFileDeath, ValuesOutOfTheirBoundsAreRefusedNamingTheLine) {
    struct Bad {
        const char* row;        // camera 123's row, line 4 of the sites file
        const char* frameRate;  // the frame rate line of its camera file, line 3
        const char* message;    // the refusal after "is damaged: "
    };
    // Non-finite values such as nan and -inf get their own message ahead of the range check, while
    // 1e300 is finite and fails the range. Each message quotes the value as written in the file.
    const Bad cases[] = {
        {"000123 nan -75.5 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the latitude value \"nan\" is not a finite number"},
        {"000123 95 -75.5 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the latitude value \"95\" lies outside -90 to 90"},
        {"000123 -90.5 -75.5 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the latitude value \"-90.5\" lies outside -90 to 90"},
        {"000123 1e300 -75.5 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the latitude value \"1e300\" lies outside -90 to 90"},
        {"000123 45 nan 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the longitude value \"nan\" is not a finite number"},
        {"000123 45 -inf 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the longitude value \"-inf\" is not a finite number"},
        {"000123 45 360.5 0.12 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the longitude value \"360.5\" lies outside -360 to 360"},
        {"000123 45 -75.5 51 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the height value \"51\" lies outside -1 to 50"},
        {"000123 45 -75.5 -1.5 cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the height value \"-1.5\" lies outside -1 to 50"},
        {"000123 45 -75.5 nan cam123.txt ABC Obs", "29.97",
         "line 4 \\(camera 123\\): the height value \"nan\" is not a finite number"},
        {"000123 45 -75.5 0.12 cam123.txt ABC Obs", "nan",
         "line 3: the frame rate value \"nan\" is not a finite number"},
        {"000123 45 -75.5 0.12 cam123.txt ABC Obs", "0.05",
         "line 3: the frame rate value \"0.05\" lies outside 0.1 to 10000"},
        {"000123 45 -75.5 0.12 cam123.txt ABC Obs", "-25",
         "line 3: the frame rate value \"-25\" lies outside 0.1 to 10000"},
        {"000123 45 -75.5 0.12 cam123.txt ABC Obs", "1e5",
         "line 3: the frame rate value \"1e5\" lies outside 0.1 to 10000"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(std::string(bad.row) + ", frame rate " + bad.frameRate);
        test_support::TempFolder dir;
        WriteAll(dir.File("CameraSites.txt"),
                 std::string("h\r\nh\r\n000007 40.0 -100.0 1.5 cam007.txt XYZ Other\r\n") + bad.row + "\r\n");
        WriteAll(dir.File("cam123.txt"), std::string("Camera = c\r\nLens = l\r\nFrame rate = ") + bad.frameRate +
                                             "\r\nFocal length = 12\r\n");
        // 29.97 is the valid frame rate, so those cases fail in the row and the message names the
        // sites file; the others name the camera file.
        const char* file = std::string(bad.frameRate) == "29.97" ? "Sites file [^\n]*/CameraSites\\.txt"
                                                                  : "Camera file [^\n]*/cam123\\.txt";
        CameraSiteRecord site;
        EXPECT_EXIT((::dup2(2, 1), ReadSiteFile4Camera(123, dir.File("CameraSites.txt"), site)),
                    testing::ExitedWithCode(1), std::string("^ ") + file + " is damaged: " + bad.message + " \n$");
    }
}

TEST(SiteFile, ValuesAtTheirBoundsAndAFrameRateOfNoneAreRead) {
    test_support::TempFolder dir;
    WriteAll(dir.File("CameraSites.txt"), "h\nh\n000001 90 -360 -1 cam1.txt AAA One\n000002 -90 360 50 cam2.txt BBB Two\n"
                                          "000003 45 75 0.1 cam3.txt CCC Three\n");
    WriteAll(dir.File("cam1.txt"), "a = b\nc = d\nfps = 0.1\n");
    WriteAll(dir.File("cam2.txt"), "a = b\nc = d\nfps = 10000\n");
    // 0 is the station's word for no frame rate (a camera not in use): read, not refused.
    WriteAll(dir.File("cam3.txt"), "a = b\nc = d\nfps = 0\n");
    CameraSiteRecord site;
    ReadSiteFile4Camera(1, dir.File("CameraSites.txt"), site);
    // Stored radians use the same 3.141592654 as in the first test.
    EXPECT_NEAR(site.latitude, 90.0 * 3.141592654 / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(site.height, -1.0);
    EXPECT_DOUBLE_EQ(site.frameRate, 0.1);
    ReadSiteFile4Camera(2, dir.File("CameraSites.txt"), site);
    EXPECT_NEAR(site.longitude, 360.0 * 3.141592654 / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(site.frameRate, 10000.0);
    ReadSiteFile4Camera(3, dir.File("CameraSites.txt"), site);
    EXPECT_EQ(site.frameRate, 0.0);
}


// Reading skips the header lines and the blank line, trims trailing blanks off the station name
// and keeps a two-letter code. It stops at "not a row", so camera 124 after it is never listed.
TEST(SiteFileRows, RowsAsWrittenUpToTheFirstLineThatIsNoRow) {
    test_support::TempFolder dir;
    WriteAll(dir.File("CameraSites.txt"),
             "h\r\nh\r\n000007 40.0 -100.0 1.5 cam007.txt XYZ Other Place \r\n\r\n"
             "000123 45 -75.5 0.12 ../up.txt AB\r\nnot a row\r\n000124 1 2 3 cam124.txt ABC After\r\n");
    std::vector<CameraSiteRow> rows;
    ASSERT_TRUE(ReadCameraSiteRows(dir.File("CameraSites.txt"), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].camera, 7);
    EXPECT_DOUBLE_EQ(rows[0].longitude, -100.0);
    EXPECT_EQ(rows[0].parameterFile, "cam007.txt");
    EXPECT_EQ(rows[0].code, "XYZ");
    EXPECT_EQ(rows[0].station, "Other Place");
    // A row naming a path is read as written: only reading its parameter file refuses it.
    EXPECT_EQ(rows[1].parameterFile, "../up.txt");
    EXPECT_EQ(rows[1].code, "AB");

    // A missing file returns false and empties the vector, even though it held two rows before.
    EXPECT_FALSE(ReadCameraSiteRows(dir.File("none.txt"), rows));
    EXPECT_TRUE(rows.empty());
}
