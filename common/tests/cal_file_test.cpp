/*
 * Tests the CAL file writer and parser as a pair. FormatCALfile must give a byte-exact CR LF text
 * for a reference record. WriteCALtext must write a file that reads back equal, and must keep an
 * older file when the new text cannot be created. ParseCALtext must read the writer's text with
 * LF-only or blank-padded lines, count star rows as an unbroken run, and refuse damaged,
 * non-finite or out-of-range values with an error naming the line and the value. Most cases format
 * a good text from the caltest fixture, spoil one line with Replaced and parse it through Parse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/cal/cal_file.h"
#include "common/tests/cal_fixture.h"
#include "tests/support/temp_folder.h"

using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::CALstar;

namespace {

using common::cal::CALparseStatus;

// The reference record of the byte-exact test: first order, two stars.
CALrecord ReferenceRecord() {
    // The first three coefficients are set here so the expected coefficient rows can be spelled
    // from them. For example, 1.5e-05 prints as "   1.500000e-05", filling the 15-wide column
    // under the dashes.
    CALrecord cal = caltest::PlateRecord(1);
    const double x[3] = {1.5e-05, 1.0e-03, -2.0e-04}, y[3] = {-2.5e-05, 2.0e-04, 1.0e-03};
    for (int k = 0; k < 3; ++k) {
        cal.Xcoef[k] = x[k];
        cal.Ycoef[k] = y[k];
    }
    // Only two rows are written, so the expected text ends with star rows 1 and 2.
    cal.nstars = 2;
    return cal;
}

// Each line of the expected file is spelled field by field, independently of the writer.
const char* const kReferenceLines[] = {
    " Camera number            = 123",
    " Calibration date         = 10/22/2018",
    " Calibration time (UT)    = 03:04:05.067",
    " Longitude +west (deg)    = " "  77.12345",
    " Latitude +north (deg)    = " "  39.54321",
    " Height above WGS84 (km)  = " "   0.25000",
    " FOV dimension hxw (deg)  = " "  28.5" " x " "  37.5",
    " Plate scale (arcmin/pix) = " "   3.500",
    " Plate roll wrt Std (deg) = " "  12.000",
    " Cam tilt wrt Horiz (deg) = " "  -2.250",
    " Frame rate (Hz)          = " "  29.970",
    " Cal center RA (deg)      = " " 123.456",
    " Cal center Dec (deg)     = " "  45.500",
    " Cal center Azim (deg)    = " " 300.125",
    " Cal center Elev (deg)    = " "  55.750",
    " Cal center col (colcen)  = " " 319.500",
    " Cal center row (rowcen)  = " " 239.500",
    " Cal fit order            = 01",
    "",
    " Camera description       = Half-inch CCD video camera",
    " Lens description         = 12 mm f/1.2 lens",
    " Focal length (mm)        = " "  12.000",
    " Focal ratio              = " "   1.200",
    " Pixel pitch H (um)       = " "   8.600",
    " Pixel pitch V (um)       = " "   8.300",
    " Spectral response B      = " "   0.100",
    " Spectral response V      = " "   0.200",
    " Spectral response R      = " "   0.300",
    " Spectral response I      = " "   0.400",
    " Vignetting coef(deg/pix) = " "   0.015",
    " Gamma                    = " "   1.000",
    "",
    " Xstd, Ystd = Cubicxy2Standard( col, row, colcen, rowcen, Xcoef, Ycoef )",
    " x = col - colcen",
    " y = rowcen - row",
    "",
    " Term       Xcoef            Ycoef     ",
    " ----  ---------------  ---------------",
    " 1    " "   1.500000e-05" "  " "  -2.500000e-05" " ",
    " x    " "   1.000000e-03" "  " "   2.000000e-04" " ",
    " y    " "  -2.000000e-04" "  " "   1.000000e-03" " ",
    " ----  ---------------  ---------------",
    "",
    " Mean O-C = " "  0.875" " +- " "  0.250" " arcmin",
    "",
    " Magnitude = A + B (logI-logVig)   fit mV vs. -2.5 (logI-logVig),   B-V < " " 1.20"
    ", mV < " " 6.50",
    "         A = " "   9.85" " ",
    "         B = " "  -2.50" " ",
    "",
    " Magnitude = -2.5 ( C + D (logI-logVig) )   fit logFlux vs. Gamma (logI-logVig), mV < "
    " 6.50",
    "         C = " "  -8.12" " ",
    "         D = " "   0.45" " ",
    "",
    " logVig = log( cos( Vignetting_coef * Rpixels * pi/180 )^4 )",
    "",
    "",
    " Star    RA (deg)  DEC (deg)    row      col       V      B-V      R      IR    logInt  "
    "logVig  logFlux  O-C arcmin ",
    " ----   ---------  ---------  -------  -------  ------  ------  ------  ------  ------  "
    "------  -------  ---------- ",
    "  " "  1" "   " "120.50000" "  " " 44.25000" "  " " 100.25" "  " " 200.50" "  " "  3.50"
    "  " "  0.25" "  " "  3.25" "  " "  3.00" "  " " 3.125" "  " "-0.012" "  " " -9.500" "  "
    "  0.500",
    "  " "  2" "   " "121.50000" "  " " 43.25000" "  " " 150.25" "  " " 240.50" "  " "  4.00"
    "  " "  0.25" "  " "  3.25" "  " "  3.00" "  " " 3.125" "  " "-0.012" "  " " -9.500" "  "
    "  0.750",
};

// The B-V limit 1.2 and magnitude limit 6.5 appear in the expected photometry lines as " 1.20" and
// " 6.50".
const common::cal::CALphotometricLimits kLimits{1.2, 6.5};

// Compares every field in turn. Doubles use EXPECT_DOUBLE_EQ, so a round trip passes only when the
// printed digits give back each value; 12.0 printed as "  12.000" does.
void ExpectSameRecord(const CALrecord& a, const CALrecord& b) {
    EXPECT_EQ(a.camera, b.camera);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.millisecond, b.millisecond);
    const double pairs[][2] = {
        {a.longitudeDeg, b.longitudeDeg},   {a.latitudeDeg, b.latitudeDeg},
        {a.heightKm, b.heightKm},           {a.fovHeightDeg, b.fovHeightDeg},
        {a.fovWidthDeg, b.fovWidthDeg},     {a.plateScaleArcmin, b.plateScaleArcmin},
        {a.plateRollDeg, b.plateRollDeg},   {a.cameraTiltDeg, b.cameraTiltDeg},
        {a.frameRate, b.frameRate},         {a.raCenterDeg, b.raCenterDeg},
        {a.decCenterDeg, b.decCenterDeg},   {a.azimCenterDeg, b.azimCenterDeg},
        {a.elevCenterDeg, b.elevCenterDeg}, {a.colcen, b.colcen},
        {a.rowcen, b.rowcen},               {a.meanOC, b.meanOC},
        {a.sigmaOC, b.sigmaOC},             {a.A, b.A},
        {a.B, b.B},                         {a.C, b.C},
        {a.D, b.D}};
    for (const auto& p : pairs) EXPECT_DOUBLE_EQ(p[0], p[1]);
    EXPECT_EQ(a.fitOrder, b.fitOrder);
    // All ten terms are compared whatever the fit order. Callers must zero any terms the order
    // does not write before comparing a record read back.
    for (int k = 0; k < 10; ++k) {
        EXPECT_DOUBLE_EQ(a.Xcoef[k], b.Xcoef[k]) << "X term " << k;
        EXPECT_DOUBLE_EQ(a.Ycoef[k], b.Ycoef[k]) << "Y term " << k;
    }
    // An ASSERT in a helper returns from the helper only. It stops the star loop from indexing
    // past the shorter array when the counts differ.
    ASSERT_EQ(a.nstars, b.nstars);
    for (int k = 0; k < a.nstars; ++k) {
        const CALstar &s = a.stars[static_cast<size_t>(k)], &t = b.stars[static_cast<size_t>(k)];
        const double sp[][2] = {{s.ra, t.ra},         {s.dec, t.dec},       {s.row, t.row},
                                {s.col, t.col},       {s.V, t.V},           {s.BV, t.BV},
                                {s.R, t.R},           {s.I, t.I},           {s.logInt, t.logInt},
                                {s.logVig, t.logVig}, {s.logFlux, t.logFlux}, {s.oc, t.oc}};
        for (const auto& p : sp) EXPECT_DOUBLE_EQ(p[0], p[1]) << "star " << k + 1;
    }
}

// Tests that do not check the message pass no error pointer; the parser always gets a string to
// write into.
CALparseStatus Parse(const std::string& text, CALrecord& cal, common::cal::CALcameraParameters& cam,
                     std::string* error = nullptr) {
    std::string ignored;
    return common::cal::ParseCALtext(text, cal, cam, error ? error : &ignored);
}

// The text with its first line that starts with `prefix` replaced by `line`.
std::string Replaced(const std::string& original, const std::string& prefix, const std::string& line) {
    // A leading CR LF lets the first line be found like any other, as CR LF plus prefix, and
    // substr(2) removes it again. Only the text up to the next CR LF is replaced, so the spoiled
    // line keeps its own line end.
    std::string text = "\r\n" + original;
    size_t at = text.find("\r\n" + prefix);
    EXPECT_NE(at, std::string::npos) << prefix;
    size_t end = text.find("\r\n", at + 2);
    return text.replace(at + 2, end - at - 2, line).substr(2);
}

// dir is initialised after folder because members are built in declaration order. Each test of
// this fixture gets a fresh folder.
class CalFileTest : public ::testing::Test {
protected:
    test_support::TempFolder folder;
    std::filesystem::path dir = folder.Path();
};

TEST(CalFileFormat, ReferenceRecordGivesTheSameBytesEveryTime) {
    std::string expected;
    // Every expected line, the last included, gets CR LF, so the writer must end the file with a
    // line end.
    for (const char* line : kReferenceLines) expected += std::string(line) + "\r\n";
    const std::string text =
        common::cal::FormatCALfile(ReferenceRecord(), caltest::CameraParameters(), kLimits);
    EXPECT_EQ(text, expected);
    // A second formatting must give the same text, so nothing may carry over from one call to the
    // next.
    EXPECT_EQ(common::cal::FormatCALfile(ReferenceRecord(), caltest::CameraParameters(), kLimits), text);
}

TEST(CalFileFormat, NameCarriesCameraAndCalibrationTime) {
    // The name gives camera 123 as six digits, then the record's date, time and milliseconds:
    // 10/22/2018 03:04:05.067 becomes 20181022_030405_067.
    EXPECT_EQ(common::cal::CALfileName(caltest::PlateRecord(1)), "CAL_000123_20181022_030405_067.txt");
}

TEST(CalFileFormat, CoefficientRowsFollowTheFitOrder) {
    for (int order : {1, 2, 3}) {
        CALrecord cal = caltest::PlateRecord(3);
        cal.fitOrder = order;
        std::string text = common::cal::FormatCALfile(cal, caltest::CameraParameters(), kLimits);
        const std::string dashes = " ----  ---------------  ---------------\r\n";
        // The first dash line ends the column header; the coefficient rows lie between it and the
        // second dash line.
        size_t first = text.find(dashes) + dashes.size();
        size_t second = text.find(dashes, first);
        std::string rows = text.substr(first, second - first);
        int count = 0;
        // Each row ends in CR LF, so the count of CR LF is the row count: 3 rows (1, x, y), 6 rows
        // with xx, xy and yy added, or 10 rows with the four cubic terms added.
        for (size_t at = rows.find("\r\n"); at != std::string::npos; at = rows.find("\r\n", at + 1))
            ++count;
        EXPECT_EQ(count, order == 1 ? 3 : order == 2 ? 6 : 10) << "order " << order;
    }
}

TEST_F(CalFileTest, WrittenRecordReadsBackTheSame) {
    for (int order : {1, 2, 3}) {
        CALrecord cal = caltest::PlateRecord(3);
        cal.fitOrder = order;
        // Terms above the order are not written, so they are zeroed to read back equal: order 1
        // keeps terms 0 to 2, and order 2 keeps 0 to 5.
        if (order < 3)
            for (int k = order == 1 ? 3 : 6; k < 10; ++k) cal.Xcoef[k] = cal.Ycoef[k] = 0.0;
        // The name carries no fit order, so each order is written over the previous one's file.
        const std::string path = (dir / common::cal::CALfileName(cal)).string();
        std::string error;
        ASSERT_TRUE(common::cal::WriteCALtext(path, cal, caltest::CameraParameters(), kLimits, &error))
            << error;
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        CALrecord back;
        common::cal::CALcameraParameters cam;
        // The file is read as bytes, so the CR LF line ends reach the parser just as they were
        // written.
        ASSERT_EQ(Parse(text.str(), back, cam), CALparseStatus::Ok);
        ExpectSameRecord(back, cal);
        EXPECT_EQ(cam.cameraDescription, caltest::CameraParameters().cameraDescription);
        EXPECT_EQ(cam.lensDescription, caltest::CameraParameters().lensDescription);
        EXPECT_DOUBLE_EQ(cam.focalLength, 12.0);
        EXPECT_DOUBLE_EQ(cam.spectralI, 0.4);
        EXPECT_DOUBLE_EQ(cam.vignettingCoef, 0.015);
        // A successful write leaves no ".partial" file beside the CAL file.
        EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    }
}

TEST_F(CalFileTest, FailedWriteLeavesTheOlderFileWhole) {
    const std::string path = (dir / "CAL_000123_20181022_030405_067.txt").string();
    { std::ofstream(path) << "older calibration"; }
    // With a folder already at the ".partial" path, the new text has nowhere to go, so the write
    // must fail before it touches the target.
    std::filesystem::create_directory(path + ".partial");  // the new text cannot be created
    std::string error;
    EXPECT_FALSE(common::cal::WriteCALtext(path, caltest::PlateRecord(1), caltest::CameraParameters(),
                                           kLimits, &error));
    // The error must name the ".partial" path that could not be created.
    EXPECT_NE(error.find(".partial"), std::string::npos) << error;
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    // The older file must still hold its own text after the failed write.
    EXPECT_EQ(line, "older calibration");
}

TEST(CalFileReading, LineFeedsAloneAndTrailingBlanksReadAlike) {
    std::string text = common::cal::FormatCALfile(caltest::PlateRecord(3), caltest::CameraParameters(),
                                                  kLimits);
    std::string lf;
    // lf removes every CR. blanks puts two spaces and a tab before each CR, so every line ends in
    // blanks before its CR LF.
    for (char c : text)
        if (c != '\r') lf += c;
    std::string blanks;
    for (char c : text) blanks += c == '\r' ? std::string("  \t\r") : std::string(1, c);
    // Both variants must give the same record as the original text, and the same lens description.
    for (const std::string& variant : {lf, blanks}) {
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        ASSERT_EQ(Parse(variant, cal, cam), CALparseStatus::Ok);
        ExpectSameRecord(cal, caltest::PlateRecord(3));
        EXPECT_EQ(cam.lensDescription, "12 mm f/1.2 lens");
    }
}

TEST(CalFileReading, EmptyDescriptionShiftsNothing) {
    common::cal::CALcameraParameters params = caltest::CameraParameters();
    params.cameraDescription = "";
    // With an empty camera description, its line has nothing after the '='. The lens, focal length
    // and gamma must still land in their own fields.
    std::string text = common::cal::FormatCALfile(caltest::PlateRecord(1), params, kLimits);
    CALrecord cal;
    common::cal::CALcameraParameters cam;
    ASSERT_EQ(Parse(text, cal, cam), CALparseStatus::Ok);
    EXPECT_EQ(cam.cameraDescription, "");
    EXPECT_EQ(cam.lensDescription, "12 mm f/1.2 lens");
    EXPECT_DOUBLE_EQ(cam.focalLength, 12.0);
    EXPECT_DOUBLE_EQ(cam.gamma, 1.0);
    ExpectSameRecord(cal, caltest::PlateRecord(1));
}

// Star rows count only while their indexes run 1, 2, 3 without a break. Renumbering row 11 to 13
// leaves 10 stars, and changing row 6 to 5 repeats index 5 and leaves 5.
TEST(CalFileReading, StarCountIsTheUnbrokenRunOfRows) {
    struct Case {
        const char* what;
        int written;       // star rows written, numbered 1..written
        int renumber;      // row (1-based) whose index is changed, 0 for none
        int newIndex;
        int expected;
    } cases[] = {
        {"25 rows", 25, 0, 0, 25},
        {"gap after 10", 25, 11, 13, 10},
        {"repeated index", 25, 6, 5, 5},
        {"1000 rows", 1000, 0, 0, 1000},
        {"1001 rows keep 1000", 1001, 0, 0, 1000},
        {"no rows", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CALrecord cal = caltest::PlateRecord(1);
        // The writer gets at most CAL_MAX_STARS rows; the case with one more appends row 1001 by
        // hand.
        cal.nstars = std::min(c.written, CAL_MAX_STARS);
        // Every row copies the first star, so the rows differ only in their indexes.
        for (int k = 0; k < cal.nstars; ++k) cal.stars[static_cast<size_t>(k)] = cal.stars[0];
        std::string text = common::cal::FormatCALfile(cal, caltest::CameraParameters(), kLimits);
        if (c.written > CAL_MAX_STARS)
            text += "  1001    1.00000    2.00000     3.00     4.00    5.00    6.00    7.00    "
                    "8.00   9.000  10.000   11.000   12.000\r\n";
        if (c.renumber) {
            char from[16], to[16];
            // This matches the start of a star row: CR LF, two blanks, the index right-aligned in
            // three characters, then three blanks. Row 11 gives "\r\n   11   ".
            std::snprintf(from, sizeof from, "\r\n  %3i   ", c.renumber);
            std::snprintf(to, sizeof to, "\r\n  %3i   ", c.newIndex);
            text.replace(text.find(from), std::string(from).size(), to);
        }
        CALrecord back;
        common::cal::CALcameraParameters cam;
        // A broken run of indexes is not damage: the parse still succeeds, and only the star count
        // shows where the run ended.
        ASSERT_EQ(Parse(text, back, cam), CALparseStatus::Ok) << c.what;
        EXPECT_EQ(back.nstars, c.expected) << c.what;
    }
}

TEST(CalFileReading, DamagedTextsAreRefusedWithTheReason) {
    const std::string good = common::cal::FormatCALfile(caltest::PlateRecord(3),
                                                        caltest::CameraParameters(), kLimits);
    struct Case {
        const char* what;
        std::string text;
        CALparseStatus status;
        const char* reason;  // part of the error text
    } cases[] = {
        {"empty", "", CALparseStatus::Malformed, "ends before the camera number"},
        {"cut after the site", good.substr(0, good.find(" FOV")), CALparseStatus::Malformed,
         "ends before the FOV dimension"},
        {"latitude not a number",
         Replaced(good, " Latitude", " Latitude +north (deg)    =  north"),
         CALparseStatus::Malformed, "latitude value \"north\""},
        {"date without year", Replaced(good, " Calibration date", " Calibration date  = 10/22"),
         CALparseStatus::Malformed, "calibration date"},
        {"line without label", Replaced(good, " Focal ratio", " 1.2"), CALparseStatus::Malformed,
         "no \"=\" where the focal ratio"},
        {"coefficient row cut", Replaced(good, " xy ", " xy      1.0e-03"),
         CALparseStatus::Malformed, "coefficient row \"xy"},
        {"fit order 4", Replaced(good, " Cal fit order", " Cal fit order            = 04"),
         CALparseStatus::BadFitOrder, "fit order 4"},
        {"cut in the coefficients", good.substr(0, good.find(" xxx ")), CALparseStatus::Malformed,
         "the text ends before the coefficient row \"xxx\""},
    };
    // Each case checks both the status and a piece of the error text.
    for (const Case& c : cases) {
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        EXPECT_EQ(Parse(c.text, cal, cam, &error), c.status) << c.what;
        // The piece is searched for, not matched whole, so the message may say more, such as the
        // line.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// A value that scans as "nan" or "inf" (or overflows to it) is damage, refused with its line:
// taken as it stands it would put every sky position of the camera at nan.
TEST(CalFileReading, NonFiniteValuesAreDamageNamingTheirLine) {
    const std::string good = common::cal::FormatCALfile(caltest::PlateRecord(3),
                                                        caltest::CameraParameters(), kLimits);
    auto lineOf = [&](const std::string& text, const std::string& prefix) {
        size_t at = text.find("\r\n" + prefix);
        return 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    };
    struct Case {
        const char* what;
        const char* prefix;  // the line spoiled
        const char* line;
        const char* value;   // named in the error
    } cases[] = {
        {"centre RA nan", " Cal center RA", " Cal center RA (deg)      =      nan", "centre RA value \"nan\""},
        {"latitude -inf", " Latitude", " Latitude +north (deg)    =       -inf", "latitude value \"-inf\""},
        {"frame rate overflowing", " Frame rate", " Frame rate (Hz)          = 1e999", "frame rate value \"1e999\""},
        {"FOV width infinite", " FOV dimension", " FOV dimension hxw (deg)  =   28.5 x    inf", "FOV dimension"},
        {"gamma NAN", " Gamma", " Gamma                    =      NAN", "gamma value"},
        {"x coefficient nan", " x    ", " x               nan     1.000000e-03 ", "coefficient row \"x"},
        {"yyy coefficient inf", " yyy ", " yyy    1.250000e-11              inf ", "coefficient row \"yyy"},
        {"mean O-C nan", " Mean O-C", " Mean O-C =     nan +-   0.250 arcmin", "mean O-C"},
        {"photometric A inf", "         A =", "         A =     inf ", "photometric A"},
        {"second star's col nan", "    2 ",
         "    2   121.50000   43.25000   150.25   nan    4.00    0.25    3.25    3.00   2.000  -0.010    3.000    0.500",
         "star row 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one line of a third-order text. Only that line's value is not finite.
        const std::string text = Replaced(good, c.prefix, c.line);
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        EXPECT_EQ(Parse(text, cal, cam, &error), CALparseStatus::Malformed);
        // The error must hold "line N: " with the number computed here, the value as written, and
        // the words "not a finite number".
        EXPECT_NE(error.find("line " + std::to_string(lineOf(text, c.prefix)) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.value), std::string::npos) << error;
        EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
    }
}

// Every coefficient row of the fit order must be there: a row left out would keep its terms at 0
// and bend every position of the camera without a word.
TEST(CalFileReading, AMissingCoefficientRowIsDamageNamingWhereItBelongs) {
    const std::string good = common::cal::FormatCALfile(caltest::PlateRecord(3), caltest::CameraParameters(),
                                                        kLimits);
    struct Case {
        const char* what;
        const char* row;     // the row left out (the first line that starts with it)
        const char* reason;  // part of the error
    } cases[] = {
        {"the constant row", " 1    ", "line 39: the coefficient row \"1\" is missing: the line holds \"x "},
        {"the xy row", " xy ", "line 43: the coefficient row \"xy\" is missing: the line holds \"yy "},
        {"the last row", " yyy ", "line 48: the coefficient row \"yyy\" is missing: the line holds \"----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const size_t at = text.find("\r\n" + std::string(c.row));
        ASSERT_NE(at, std::string::npos);
        text.erase(at, text.find("\r\n", at + 2) - at);
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        EXPECT_EQ(Parse(text, cal, cam, &error), CALparseStatus::Malformed);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Cut in the rows: the text ends before the next one.
    CALrecord cal;
    common::cal::CALcameraParameters cam;
    std::string error;
    // The cut falls just after the CR LF that ends the xx row, so every line is whole and the text
    // runs out where xy belongs.
    EXPECT_EQ(Parse(good.substr(0, good.find("\r\n xy ") + 2), cal, cam, &error), CALparseStatus::Malformed);
    EXPECT_NE(error.find("the text ends before the coefficient row \"xy\""), std::string::npos) << error;
}

// Finite values that no camera has are damage as nan is, refused naming their line: read as they
// stand they put a camera's tracks at wrong places that look good (or at nan), and a calibration
// started from them writes them on.
TEST(CalFileReading, ValuesOutsideTheirRangeAreDamageNamingTheirLine) {
    const std::string good = common::cal::FormatCALfile(caltest::PlateRecord(3), caltest::CameraParameters(),
                                                        kLimits);
    struct Case {
        const char* prefix;  // the line spoiled
        std::string line;
        const char* reason;  // part of the error
    } cases[] = {
        {" Camera number", " Camera number            = -1", "line 1: the camera number value \"-1\" lies outside 0 to 999999"},
        {" Camera number", " Camera number            = 1000000", "line 1: the camera number value \"1000000\""},
        {" Calibration date", " Calibration date         = 13/45/2026",
         "line 2: the calibration date \"13/45/2026\" is no day of the calendar (month/day/year, 1900 to 9999)"},
        {" Calibration date", " Calibration date         = 02/29/2026", "line 2: the calibration date \"02/29/2026\""},
        {" Calibration date", " Calibration date         = 04/31/2026", "line 2: the calibration date \"04/31/2026\""},
        {" Calibration date", " Calibration date         = 00/10/2026", "line 2: the calibration date \"00/10/2026\""},
        {" Calibration date", " Calibration date         = 10/22/1899", "line 2: the calibration date \"10/22/1899\""},
        {" Calibration time", " Calibration time (UT)    = 24:00:00.000", "line 3: the calibration time \"24:00:00.000\" is no time of day"},
        {" Calibration time", " Calibration time (UT)    = 23:60:00.000", "line 3: the calibration time \"23:60:00.000\""},
        {" Calibration time", " Calibration time (UT)    = 23:59:61.000", "line 3: the calibration time \"23:59:61.000\""},
        {" Calibration time", " Calibration time (UT)    = -1:00:00.000", "line 3: the calibration time \"-1:00:00.000\""},
        {" Longitude", " Longitude +west (deg)    =  360.00100", "line 4: the longitude value \"360.00100\" lies outside -360 to 360"},
        {" Latitude", " Latitude +north (deg)    = 1e300", "line 5: the latitude value \"1e300\" lies outside -90 to 90"},
        {" Latitude", " Latitude +north (deg)    =  -90.00100", "line 5: the latitude value \"-90.00100\""},
        {" Height", " Height above WGS84 (km)  = 1e300", "line 6: the height value \"1e300\" lies outside -1 to 50"},
        {" FOV dimension", " FOV dimension hxw (deg)  =   28.5 x  181.0", "line 7: the FOV dimension value \"28.5 x  181.0\" lies outside 0 to 180"},
        {" FOV dimension", " FOV dimension hxw (deg)  =   -1.0 x   37.5", "line 7: the FOV dimension value \"-1.0 x   37.5\""},
        {" Plate scale", " Plate scale (arcmin/pix) =    0.000", "line 8: the plate scale value \"0.000\" lies outside 0.001 to 600"},
        {" Plate scale", " Plate scale (arcmin/pix) =   -3.500", "line 8: the plate scale value \"-3.500\""},
        {" Plate roll", " Plate roll wrt Std (deg) =  400.000", "line 9: the plate roll value \"400.000\" lies outside -360 to 360"},
        {" Cam tilt", " Cam tilt wrt Horiz (deg) = -1e300", "line 10: the camera tilt value \"-1e300\""},
        {" Frame rate", " Frame rate (Hz)          =    0.000", "line 11: the frame rate value \"0.000\" lies outside 0.1 to 10000"},
        {" Frame rate", " Frame rate (Hz)          =  -25.000", "line 11: the frame rate value \"-25.000\""},
        {" Frame rate", " Frame rate (Hz)          = 1e300", "line 11: the frame rate value \"1e300\""},
        {" Cal center RA", " Cal center RA (deg)      = -1e300", "line 12: the centre RA value \"-1e300\" lies outside -360 to 720"},
        {" Cal center RA", " Cal center RA (deg)      =  720.001", "line 12: the centre RA value \"720.001\""},
        {" Cal center Dec", " Cal center Dec (deg)     =   95.000", "line 13: the centre Dec value \"95.000\" lies outside -90 to 90"},
        {" Cal center Azim", " Cal center Azim (deg)    = 1e18", "line 14: the centre azimuth value \"1e18\" lies outside -360 to 720"},
        {" Cal center Elev", " Cal center Elev (deg)    =  -90.500", "line 15: the centre elevation value \"-90.500\""},
        {" Cal center col", " Cal center col (colcen)  = -1e300", "line 16: the colcen value \"-1e300\" lies outside 0.5 to 16384"},
        {" Cal center col", " Cal center col (colcen)  =    0.000", "line 16: the colcen value \"0.000\""},
        {" Cal center row", " Cal center row (rowcen)  = 20000.000", "line 17: the rowcen value \"20000.000\""},
        {" Focal length", " Focal length (mm)        =   -1.000", "line 22: the focal length value \"-1.000\" lies outside 0 to 10000"},
        {" Focal ratio", " Focal ratio              = 1e300", "line 23: the focal ratio value \"1e300\""},
        {" Pixel pitch H", " Pixel pitch H (um)       = 1e300", "line 24: the pixel pitch H value \"1e300\""},
        {" Pixel pitch V", " Pixel pitch V (um)       =   -8.300", "line 25: the pixel pitch V value \"-8.300\""},
        {" Spectral response V", " Spectral response V      = 1e300", "line 27: the spectral response V value \"1e300\" lies outside 0 to 100"},
        {" Spectral response I", " Spectral response I      =   -0.400", "line 29: the spectral response I value \"-0.400\""},
        {" Vignetting", " Vignetting coef(deg/pix) =    2.000", "line 30: the vignetting coefficient value \"2.000\" lies outside 0 to 1"},
        {" Gamma", " Gamma                    =   -1.000", "line 31: the gamma value \"-1.000\" lies outside 0 to 10"},
        {" x    ", " x       0.000000e+00     0.000000e+00 ",
         "line 40: the x and y coefficient rows give a plate of 0 arcmin per pixel, outside 0.001 to 600"},
        {" x    ", " x       1.000000e+300    0.000000e+00 ",
         "line 40: the coefficient row \"x       1.000000e+300    0.000000e+00\" carries the image's corner 3.195e+302 from the centre, beyond 100"},
        {" 1    ", " 1      -1.000000e+300    0.000000e+00 ", "line 39: the coefficient row \"1      -1.000000e+300"},
        {" xxx  ", " xxx     1.000000e-03     0.000000e+00 ", "line 45: the coefficient row \"xxx     1.000000e-03"},
        {" yyy  ", " yyy     0.000000e+00     1.000000e+300 ", "line 48: the coefficient row \"yyy"},
        {" Mean O-C", " Mean O-C =  -0.875 +-   0.250 arcmin", "line 51: the mean O-C value \"-0.875 +-   0.250 arcmin\" lies outside 0 to 21600"},
        {" Mean O-C", " Mean O-C =   0.875 +- 1e300 arcmin", "line 51: the mean O-C value"},
        {"         A =", "         A = 1e300 ", "line 54: the photometric A value \"1e300\" lies outside -1000 to 1000"},
        {"         D =", "         D = -1e300 ", "line 59: the photometric D value \"-1e300\""},
        {"    2 ", "    2   1e300       43.25000   150.25   240.50    4.00    0.25    3.25    3.00   3.125  -0.012   -9.500    0.750",
         "line 67: star row 2 lies at RA 1e+300, Dec 43.25, which is no place in the sky"},
        {"    2 ", "    2   121.50000   95.00000   150.25   240.50    4.00    0.25    3.25    3.00   3.125  -0.012   -9.500    0.750",
         "line 67: star row 2 lies at RA 121.5, Dec 95, which is no place in the sky"},
        {"    2 ", "    2   121.50000   43.25000   150.25   240.50   1e300    0.25    3.25    3.00   3.125  -0.012   -9.500    0.750",
         "line 67: star row 2 holds a magnitude 1e+300 outside -30 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = Replaced(good, c.prefix, c.line);
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        EXPECT_EQ(Parse(text, cal, cam, &error), CALparseStatus::Malformed);
        // Each fragment names the line, the field and its value as written, and most give the
        // allowed range as well.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The bounds leave room for every file a calibration writes, here or at another station: values
// at the edges of their range, right ascensions and azimuths a turn outside 0..360 (brought into
// it), the frame rates of video, a second-order file and higher terms of 0 are all read.
TEST(CalFileReading, ValuesAtTheEdgesOfTheirRangeAreRead) {
    const std::string good = common::cal::FormatCALfile(caltest::PlateRecord(3), caltest::CameraParameters(),
                                                        kLimits);
    struct Case {
        const char* prefix;
        const char* line;
        double (*read)(const CALrecord&);
        double expected;
    } cases[] = {
        {" Calibration date", " Calibration date         = 02/29/2024", [](const CALrecord& c) { return 1.0 * c.day; }, 29},
        {" Calibration date", " Calibration date         = 12/31/1900", [](const CALrecord& c) { return 1.0 * c.year; }, 1900},
        {" Calibration time", " Calibration time (UT)    = 23:59:60.999", [](const CALrecord& c) { return 1.0 * c.second; }, 60},
        {" Camera number", " Camera number            = 999999", [](const CALrecord& c) { return 1.0 * c.camera; }, 999999},
        {" Longitude", " Longitude +west (deg)    = -360.00000", [](const CALrecord& c) { return c.longitudeDeg; }, -360},
        {" Latitude", " Latitude +north (deg)    =  -90.00000", [](const CALrecord& c) { return c.latitudeDeg; }, -90},
        {" Height", " Height above WGS84 (km)  =   -0.43000", [](const CALrecord& c) { return c.heightKm; }, -0.43},
        {" FOV dimension", " FOV dimension hxw (deg)  =    0.0 x    0.0", [](const CALrecord& c) { return c.fovWidthDeg; }, 0},
        {" Plate scale", " Plate scale (arcmin/pix) =    0.001", [](const CALrecord& c) { return c.plateScaleArcmin; }, 0.001},
        {" Plate roll", " Plate roll wrt Std (deg) =  359.000", [](const CALrecord& c) { return c.plateRollDeg; }, 359},
        {" Frame rate", " Frame rate (Hz)          =   25.000", [](const CALrecord& c) { return c.frameRate; }, 25},
        {" Frame rate", " Frame rate (Hz)          =   29.970", [](const CALrecord& c) { return c.frameRate; }, 29.97},
        {" Frame rate", " Frame rate (Hz)          =    0.100", [](const CALrecord& c) { return c.frameRate; }, 0.1},
        {" Cal center RA", " Cal center RA (deg)      =  360.000", [](const CALrecord& c) { return c.raCenterDeg; }, 0},
        {" Cal center RA", " Cal center RA (deg)      =  -10.000", [](const CALrecord& c) { return c.raCenterDeg; }, 350},
        {" Cal center RA", " Cal center RA (deg)      =  720.000", [](const CALrecord& c) { return c.raCenterDeg; }, 0},
        {" Cal center RA", " Cal center RA (deg)      = -360.000", [](const CALrecord& c) { return c.raCenterDeg; }, 0},
        {" Cal center Dec", " Cal center Dec (deg)     =   90.000", [](const CALrecord& c) { return c.decCenterDeg; }, 90},
        {" Cal center Azim", " Cal center Azim (deg)    =   -0.500", [](const CALrecord& c) { return c.azimCenterDeg; }, 359.5},
        {" Cal center Elev", " Cal center Elev (deg)    =  -90.000", [](const CALrecord& c) { return c.elevCenterDeg; }, -90},
        {" Cal center col", " Cal center col (colcen)  =    0.500", [](const CALrecord& c) { return c.colcen; }, 0.5},
        {" xxx  ", " xxx     0.000000e+00     0.000000e+00 ", [](const CALrecord& c) { return c.Xcoef[6]; }, 0},
        {" x    ", " x      -1.018000e-03     2.154200e-04 ", [](const CALrecord& c) { return c.Xcoef[1]; }, -1.018e-3},
    };
    // The read function picks the field, compared within 1e-9. Right ascensions and azimuths a
    // turn outside 0 to 360 are checked after being brought into it: RA -10 reads as 350, RA 720
    // and -360 as 0, and azimuth -0.5 as 359.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        ASSERT_EQ(Parse(Replaced(good, c.prefix, c.line), cal, cam, &error), CALparseStatus::Ok) << error;
        EXPECT_NEAR(c.read(cal), c.expected, 1e-9);
    }
    // The writer's orders: first (three rows), second (six) and third (ten, the higher ones 0).
    for (int order : {1, 2, 3}) {
        CALrecord written = caltest::PlateRecord(order);
        // For order 3, terms 3 to 9 are zeroed, which leaves only the linear rows non-zero. Such a
        // plate must still be read.
        if (order == 3)
            for (int k = 3; k < 10; ++k) written.Xcoef[k] = written.Ycoef[k] = 0.0;
        CALrecord cal;
        common::cal::CALcameraParameters cam;
        std::string error;
        // Each order is formatted and parsed straight back with no file, and must give the same
        // record, all ten terms included.
        ASSERT_EQ(Parse(common::cal::FormatCALfile(written, caltest::CameraParameters(), kLimits), cal, cam, &error),
                  CALparseStatus::Ok)
            << "order " << order << ": " << error;
        ExpectSameRecord(cal, written);
    }
}

}  // namespace
