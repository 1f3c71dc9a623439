// fbextract and fragextract run as children on a cue camera's track in a simulated-sky FF file
// and other cameras' blocks made by the library: names, headers and planes of the files they
// write, the sheet against one the test builds, the summary lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/station/cal_files.h"
#include "tests/support/temp_folder.h"
#include "lib/extract/extract_blocks.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorRecord;
using common::detections::WriteFTPMeteorRecord;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using common::image::ImageTextSmallFont;

namespace {

namespace fs = std::filesystem;
using common::text::Format;

constexpr int64_t kCueMs = 1797219000000LL;  // 2026-12-14 03:30:00 UT
constexpr double kRate = 25.0;

// An FF file of `frames` frames through the library: a sky of level 20 + (r + c + n) % 7 with a
// dot at (r0 + n, c0) in frame n, renamed to the name given.
void WriteBlock(const std::string& folder, const std::string& name, int camera, int rows, int cols, int frames,
                int r0, int c0) {
    const test_support::FFShape shape{rows, cols, frames, camera, 1, 0, kRate};
    test_support::WriteFF(
        folder, shape,
        [&](int n, std::vector<uint8_t>& frame) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    frame[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(20 + (r + c + n) % 7);
            const int r = (r0 + n) % rows;
            frame[static_cast<size_t>(r) * cols + c0] = static_cast<uint8_t>(100 + n % 100);
        },
        name);
}

struct Planes {
    int rows = 0, cols = 0, frames = 0, camera = 0, firstFrame = 0;
    std::vector<uint8_t> max, when, ave, sd;
};
Planes Read(const std::string& path) {
    Planes p;
    FFcompressionState s;
    MTPcompression_UChar_MemReset(&s);
    EXPECT_EQ(MTPcompression_UChar_FileRead(path.c_str(), &s), 0) << path;
    p.rows = s.rows, p.cols = s.cols, p.frames = s.framesPerBlock, p.camera = s.camera, p.firstFrame = s.firstFrame;
    const size_t n = static_cast<size_t>(s.rows) * s.cols;
    if (s.maxpixel != nullptr) {
        p.max.assign(s.maxpixel, s.maxpixel + n);
        p.when.assign(s.maxframe, s.maxframe + n);
        p.ave.assign(s.avepixel, s.avepixel + n);
        p.sd.assign(s.stdpixel, s.stdpixel + n);
    }
    MTPcompression_UChar_MemCleanup(&s);
    return p;
}

std::vector<uint8_t> BmpPixels(const std::string& path, int& rows, int& cols) {
    const std::string bytes = test_support::ReadAll(path);
    rows = cols = 0;
    if (bytes.size() < 1078) return {};
    std::memcpy(&cols, bytes.data() + 18, 4);
    std::memcpy(&rows, bytes.data() + 22, 4);
    std::vector<uint8_t> pixels(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        std::memcpy(pixels.data() + static_cast<size_t>(r) * cols, bytes.data() + 1078 + static_cast<size_t>(rows - 1 - r) * cols, cols);
    return pixels;
}

class ExtractNight : public testing::Test {
protected:
    void SetUp() override {
        night_ = root_.Folder() + "night/";
        other_ = root_.Folder() + "bank/";
        fs::create_directories(night_);
        fs::create_directories(other_);
        grabbers::sky::SkyConfig sky;
        sky.cameras = {1};
        sky.frameRate = kRate;
        sky.meteorIntervalSeconds = 0.0;
        std::string error;
        const std::string cue = grabbers::sky::RenderSkyFFfile(sky, 0, kCueMs, night_, &error);
        ASSERT_FALSE(cue.empty()) << error;
        cueName_ = fs::path(cue).filename().string();
        fs::copy_file(cue, other_ + cueName_);  // the cue camera is in the bank folder too
        // The moment: the track's first point at frame 40.5, re-based to 30 frames = 03:30:01.200.
        WriteBlock(other_, "FF_000002_20261214_032955_000_0000000.bin", 2, 480, 640, 256, 100, 50);   // holds it
        WriteBlock(other_, "FF_000003_20261214_032952_020_0000000.bin", 3, 480, 640, 256, 10, 60);    // holds it,
        WriteBlock(other_, "FF_000003_20261214_033002_260_0000000.bin", 3, 480, 640, 256, 300, 70);   // and the next
        WriteBlock(other_, "FF_000004_20261214_034000_000_0000000.bin", 4, 48, 64, 8, 1, 1);          // too late
        WriteBlock(other_, "FF_000005_20261214_032958_000_0000000.bin", 5, 240, 320, 256, 1, 1);      // another size
        for (int camera = 6; camera <= 11; ++camera)
            WriteBlock(other_, Format("FF_%06d_20261214_034000_000_0000000.bin", camera), camera, 48, 64, 8, 1, 1);
        test_support::WriteAll(root_.Folder() + "IMOcalendar.txt",
                               "IMO\r\nCode\r\n----\r\nGEM 12/04 12/20 262.2 112.0 33.0 1.0 -0.15 3.0 35.0 2.6 150.0 100.0 80.0\r\n");

        const FTPMeteorRecord r = CueTrack("CAL_000001_20261214_010000_000.txt");  // not there
        FTPMeteorRecord other = r;
        other.camera = 2;
        other.ffName = "FF_000002_20261214_032955_000_0000000.bin";
        detections_ = night_ + "FTPdetectinfo_0001_2026_12_14.txt";
        ASSERT_TRUE(CreateFTPMeteorFile(4, detections_, night_, root_.Folder() + "cal/"));
        ASSERT_TRUE(WriteFTPMeteorRecord(4, other));
        ASSERT_TRUE(WriteFTPMeteorRecord(4, r));
        ASSERT_TRUE(CloseFTPMeteorFile(4, 2));
    }

    // The cue camera's track: four points from frame 40.5 on (first + 0.5, ...), in the CAL file named.
    FTPMeteorRecord CueTrack(const std::string& calName, double first = 40.5) const {
        FTPMeteorRecord r;
        r.ffName = cueName_;
        r.calName = calName;
        r.camera = 1, r.year = 2026, r.month = 12, r.day = 14, r.hour = 3, r.minute = 30;
        r.meteorNumber = 1;
        r.frameRate = kRate;
        r.segments = 4;
        for (int k = 0; k < 4; ++k) {
            r.frame[k] = first + 0.5 * k;
            r.column[k] = 100 + k, r.row[k] = 100 + k;
            r.ra[k] = 100 + k, r.dec[k] = 30, r.elevation[k] = 40;
            r.intensity[k] = 100;
        }
        return r;
    }

    // Runs the program offscreen; an input script, when given, answers what it asks.
    test_support::ChildResult Run(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& script = "") {
        std::vector<std::string> argv{test_support::SuiteProgram(program)};
        argv.insert(argv.end(), args.begin(), args.end());
        test_support::ChildOptions options;
        options.workingFolder = root_.Folder();
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_CLOCK_SPEED"] = "1000";
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        if (!script.empty()) {
            test_support::WriteAll(root_.Folder() + program + ".script", script);
            options.env["ORVI_INPUT_SCRIPT"] = root_.Folder() + program + ".script";
        }
        return test_support::RunChild(argv, options);
    }

    test_support::TempFolder root_;
    std::string night_, other_, cueName_, detections_;
};

// The joined block of camera 3 as the rule says, written out here: A from frame k = 229 on,
// then B up to frame m = 228.
Planes ExpectedJoin(const Planes& a, const Planes& b, int k) {
    Planes j = a;
    const int N = 256, m = (k + N - 1) % N;
    for (size_t p = 0; p < a.max.size(); ++p) {
        j.ave[p] = static_cast<uint8_t>((a.ave[p] + b.ave[p]) / 2);
        j.sd[p] = static_cast<uint8_t>((a.sd[p] + b.sd[p]) / 2);
        const bool inA = a.when[p] >= k, inB = b.when[p] <= m;
        if (inA && (!inB || a.max[p] > b.max[p])) {
            j.max[p] = a.max[p], j.when[p] = static_cast<uint8_t>(a.when[p] - k);
        } else if (inB) {
            j.max[p] = b.max[p], j.when[p] = static_cast<uint8_t>((N - k + b.when[p]) % N);
        } else {
            j.max[p] = j.ave[p], j.when[p] = N - 1;
        }
    }
    return j;
}

TEST_F(ExtractNight, FbextractWritesTheMomentOfEveryCameraAndItsSheet) {
    const test_support::ChildResult run = Run("fbextract", {"1", detections_, other_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string out = night_ + "FB/";
    EXPECT_NE(run.output.find("  Filter Bank Extract Files  2.30 \n"), std::string::npos);
    EXPECT_NE(run.output.find(" out FB folder: " + out + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Reading 2 tracks from the FTPdetectinfo file\n\n\n"), std::string::npos);
    EXPECT_NE(run.output.find(" 12//14//2026  03:30:01   Mv =    9.9   XXX\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Leaving out FF_000005_20261214_032958_000_0000000.bin"), std::string::npos);
    EXPECT_NE(run.output.find("No room on the sheet for camera 000010"), std::string::npos);
    EXPECT_NE(run.output.find("No room on the sheet for camera 000011"), std::string::npos);
    EXPECT_TRUE(fs::exists(other_ + "FFdirectorylisting.txt"));

    // The cue camera's copy: re-based by 30 frames, named 10.5 frames before the first point.
    const Planes source = Read(night_ + cueName_);
    const Planes copy = Read(out + "FF_000001_20261214_033001_200_0000030.bin");
    ASSERT_EQ(copy.rows, 480);
    EXPECT_EQ(copy.firstFrame, 30);
    EXPECT_EQ(copy.max, source.max);
    EXPECT_EQ(copy.ave, source.ave);
    for (size_t p = 0; p < source.when.size(); ++p)
        ASSERT_EQ(copy.when[p], static_cast<uint8_t>((source.when[p] + 256 - 30) % 256)) << p;

    // Camera 2: the block holding the moment, unchanged; camera 3: its two blocks joined.
    const Planes two = Read(out + "FF_000002_20261214_032955_000_0000000.bin");
    const Planes twoSource = Read(other_ + "FF_000002_20261214_032955_000_0000000.bin");
    EXPECT_EQ(two.max, twoSource.max);
    EXPECT_EQ(two.when, twoSource.when);
    const Planes three = Read(out + "FF_000003_20261214_033001_180_0000000.bin");
    const Planes expected = ExpectedJoin(Read(other_ + "FF_000003_20261214_032952_020_0000000.bin"),
                                         Read(other_ + "FF_000003_20261214_033002_260_0000000.bin"), 229);
    EXPECT_EQ(three.camera, 3);
    EXPECT_EQ(three.firstFrame, 0);
    EXPECT_TRUE(three.max == expected.max && three.when == expected.when && three.ave == expected.ave &&
                three.sd == expected.sd);
    for (int camera : {4, 5, 6, 10, 11})
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find(Format("FF_%06d", camera)), std::string::npos);

    // The sheet, built here from the written files.
    const int rows = 480, cols = 640, sheetRows = 3 * rows + 80, sheetCols = 3 * cols + 40;
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetRows) * sheetCols, 0);
    ImageTextSmallFont("2026-12-14  03:30:01.200   XXX     9.9", 5, 5, sheet.data(), sheetRows, sheetCols);
    extract::PasteDifferenceImage(copy.max.data(), copy.ave.data(), rows, cols, sheet.data(), sheetCols, 40 + rows + 20, cols + 20);
    ImageTextSmallFont("000001", rows + 45, cols + 25, sheet.data(), sheetRows, sheetCols);
    extract::PasteDifferenceImage(two.max.data(), two.ave.data(), rows, cols, sheet.data(), sheetCols, 40, 0);
    ImageTextSmallFont("000002", 25, 5, sheet.data(), sheetRows, sheetCols);
    extract::PasteDifferenceImage(three.max.data(), three.ave.data(), rows, cols, sheet.data(), sheetCols, 40, cols + 20);
    ImageTextSmallFont("000003", 25, cols + 25, sheet.data(), sheetRows, sheetCols);
    int bmpRows = 0, bmpCols = 0;
    const std::vector<uint8_t> written = BmpPixels(out + "FBorvi_20261214_033001_XXX+9.9.bmp", bmpRows, bmpCols);
    EXPECT_EQ(bmpRows, sheetRows);
    EXPECT_EQ(bmpCols, sheetCols);
    EXPECT_TRUE(written == sheet);

    EXPECT_EQ(test_support::ReadAll(out + "FilterBankSummary.txt"),
              out + "\r\n" + std::string(90, '-') + "\r\n12/14/2026  03:30:01.200  XXX  001  +9.9   \r\n");
}

TEST_F(ExtractNight, FragextractPutsTheFragmentCamerasBesideTheCue) {
    // Fragment camera 1 is the cue camera itself; camera 4 has nothing near the moment.
    const test_support::ChildResult run = Run("fragextract", {"1", "1", "4", detections_, other_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string out = night_ + "FRAG/";
    EXPECT_NE(run.output.find("  Fragmented Meteor Extract Files  2.30 \n"), std::string::npos);
    EXPECT_NE(run.output.find(" out FRAG folder: " + out + "\n"), std::string::npos);
    EXPECT_NE(run.output.find("Writing " + out + "FF_000001_20261214_033001_200_0000030.bin\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(other_ + "FFdirectorylisting_FRAG.txt"));
    const Planes copy = Read(out + "FF_000001_20261214_033001_200_0000030.bin");
    // The cue camera's own block in the bank, taken as fragment camera 1 (no next block).
    const Planes fragment = Read(out + "FF_000001_20261214_033000_000_0000000.bin");
    ASSERT_EQ(fragment.rows, 480);

    const int rows = 480, cols = 640, stripRows = rows + 80, stripCols = 3 * cols + 40;
    std::vector<uint8_t> strip(static_cast<size_t>(stripRows) * stripCols, 0);
    ImageTextSmallFont("2026-12-14  03:30:01.200", 5, 5, strip.data(), stripRows, stripCols);
    extract::PasteDifferenceImage(copy.max.data(), copy.ave.data(), rows, cols, strip.data(), stripCols, 40, 0);
    ImageTextSmallFont("000001", 25, 5, strip.data(), stripRows, stripCols);
    extract::PasteDifferenceImage(fragment.max.data(), fragment.ave.data(), rows, cols, strip.data(), stripCols, 40, cols + 20);
    ImageTextSmallFont("000001", 25, cols + 25, strip.data(), stripRows, stripCols);
    int bmpRows = 0, bmpCols = 0;
    EXPECT_TRUE(BmpPixels(out + "FRAGorvi_20261214_033001.bmp", bmpRows, bmpCols) == strip);
    EXPECT_EQ(test_support::ReadAll(out + "FragementedSummary.txt"),
              out + "\r\n" + std::string(90, '-') + "\r\n12/14/2026  03:30:01.200  001  \r\n");
}

// A CAL file holding a value no camera has (a centre column of -1e300, a plate of 0, a date of
// 13/45, ...) counts as none, as a nan does, and both programs say what is wrong with it, file
// and line: fbextract gives the track magnitude 9.9 and the code XXX; fragextract, which uses
// no CAL file, says it all the same, so that the operator learns of the damage from either.
TEST_F(ExtractNight, DamagedCalFilesAreSaidByBothPrograms) {
    const std::string cal = root_.Folder() + "cal/";
    fs::create_directories(cal);
    grabbers::sky::SkyConfig sky;
    sky.cameras = {1};
    sky.frameRate = kRate;
    std::string error;
    const std::string good = grabbers::sky::WriteSkyCalFile(cal, sky, 0, kCueMs, {75.0, 45.0, 0.25}, &error);
    ASSERT_FALSE(good.empty()) << error;
    const std::vector<station_maker::CalDamage>& damages = station_maker::OutOfRangeCalDamages();
    const std::vector<std::string> names = station_maker::WriteDamagedCalCopies(good, damages);
    ASSERT_EQ(names.size(), damages.size());
    // One cue track per damaged file, ten frames apart, so that each has its own products.
    const std::string detections = night_ + "FTPdetectinfo_0001_damaged.txt";
    ASSERT_TRUE(CreateFTPMeteorFile(4, detections, night_, cal));
    for (size_t k = 0; k < names.size(); ++k)
        ASSERT_TRUE(WriteFTPMeteorRecord(4, CueTrack(names[k], 20.5 + 10.0 * static_cast<double>(k))));
    ASSERT_TRUE(CloseFTPMeteorFile(4, static_cast<int32_t>(names.size())));

    const test_support::ChildResult fb = Run("fbextract", {"1", detections, other_});
    ASSERT_EQ(fb.exitCode, 0) << fb.output;
    EXPECT_EQ(station_maker::DamagedCalFilesNotSaid(fb.output, cal, names, damages), std::vector<std::string>{})
        << fb.output;
    EXPECT_EQ(test_support::CountOf(test_support::ReadAll(night_ + "FB/FilterBankSummary.txt"), "  XXX  001  +9.9   \r\n"),
              static_cast<int>(names.size()));

    const test_support::ChildResult frag = Run("fragextract", {"1", "2", "3", detections, other_});
    ASSERT_EQ(frag.exitCode, 0) << frag.output;
    EXPECT_EQ(station_maker::DamagedCalFilesNotSaid(frag.output, cal, names, damages), std::vector<std::string>{})
        << frag.output;
    EXPECT_EQ(test_support::CountOf(frag.output, " Missing CAL file"), 0) << "no CAL file is needed";
}

// Started without arguments, offscreen, each program takes its cameras, detection file and FF
// folder from an input script, as from a person at the console and its dialogs.
TEST_F(ExtractNight, AnInputScriptAnswersEveryQuestion) {
    const struct {
        const char* program;
        std::vector<std::string> cameras;
        const char* folder;
        const char* prompt;  // the last camera question, echoed with its answer
        const char* summary;
    } cases[] = {
        {"fbextract", {"1"}, "FB", " Enter the cue camera's number: 1\n", "FilterBankSummary.txt"},
        {"fragextract", {"1", "1", "4"}, "FRAG", " Enter the frag camera#2 number: 4\n", "FragementedSummary.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        std::string script;
        for (const std::string& camera : c.cameras) script += "answer " + camera + "\n";
        script += "answer " + detections_ + "\nanswer " + other_ + "\n";
        const test_support::ChildResult run = Run(c.program, {}, script);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.prompt), std::string::npos) << run.output;
        const std::string out = night_ + c.folder + "/";
        EXPECT_NE(run.output.find(std::string(" out ") + c.folder + " folder: " + out + "\n"), std::string::npos)
            << run.output;
        EXPECT_TRUE(fs::exists(out + c.summary)) << run.output;
    }
}

TEST_F(ExtractNight, FailuresEndWithTheirCodes) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"fbextract", {}, 1, "No answer to \"Enter the cue camera's number:\""},
        {"fbextract", {"1"}, 1, "Did not get a FTPdetectinfo pathname from user"},
        {"fragextract", {"1", "2"}, 1, "No answer to \"Enter the frag camera#2 number:\""},
        {"fbextract", {"1", root_.Folder() + "nothing/FTPdetectinfo_x.txt", other_}, 1, " Cannot open "},
        // A camera that is no camera number is refused before anything is made.
        {"fbextract", {"abc", detections_, other_}, 1,
         " The cue camera's number must be a whole number from 0 to 999999, not \"abc\""},
        {"fbextract", {"1x", detections_, other_}, 1, "not \"1x\""},
        {"fbextract", {"99999999999", detections_, other_}, 1, "not \"99999999999\""},
        {"fragextract", {"1", "two", "3", detections_, other_}, 1,
         " The frag camera#1 number must be a whole number from 0 to 999999, not \"two\""},
        {"fragextract", {"1", "2", "-3", detections_, other_}, 1,
         " The frag camera#2 number must be a whole number from 0 to 999999, not \"-3\""},
    };
    for (const Case& c : cases) {
        const test_support::ChildResult run = Run(c.program, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // Nothing was made for the refused cameras.
    EXPECT_FALSE(fs::exists(night_ + "FB"));
    EXPECT_FALSE(fs::exists(night_ + "FRAG"));
}

}  // namespace
