/*
 * Checks the FF file readers against files the tests write word by word. FileValidity checks a
 * file and returns a code. FileRead checks it the same way, loads the header and the four planes
 * into a state, and renames a file it refuses to the .bad name. The header decoder and the name
 * parsers that both readers rely on are checked directly. Both readers share their codes: 0 for a
 * good file, 1 for one that cannot be opened, and higher numbers for the field found wrong, up to
 * 11 for a wrong size; the validity check never renames a file and passes some files the reader
 * refuses. Names are read three ways: by the fatal FilenameParse, the strict ParseFFName, and
 * FindFFName for text with a path before the name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "common/ff/ff_header.h"
#include "common/tests/ff_test_support.h"
#include "base/files.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileValidity;
using common::ff::MTPcompression_UChar_FilenameParse;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using fftest::Header;
using fftest::kBadName;
using fftest::kName;
using test_support::TempFolder;
using fftest::WriteWords;

namespace {

// One crafted file: the header words as given, then planeBytes bytes of plane data, and the codes
// the two routines must return for it.
struct ReaderCase {
    const char* label;
    std::vector<int32_t> words;
    int64_t planeBytes;
    int32_t readCode;      // MTPcompression_UChar_FileRead
    int32_t validityCode;  // MTPcompression_UChar_FileValidity
};

// 4 x 6 pixels: planes of 96 bytes.
std::vector<ReaderCase> ReaderCases() {
    const int64_t planes = 4 * 4 * 6;
    // Header takes rows, cols, frames, first frame, camera, decimation, interleave, frame rate
    // word and version, as the labels show; its default camera agrees with kName's 123, since the
    // good case passes the check that would give 6. The older-form cases write five raw words:
    // rows, cols, log2 of the frame count, first frame and camera. A frame rate word of 29970
    // means 29.97 Hz, so 10000001 is just above the 10000 Hz limit.
    return {
        {"good", Header(4, 6, 8), planes, 0, 0},
        {"rows 0", Header(0, 6, 8), planes, 2, 2},
        {"rows 32768", Header(32768, 6, 8), planes, 2, 2},
        {"cols 0", Header(4, 0, 8), planes, 3, 3},
        {"cols 40000", Header(4, 40000, 8), planes, 3, 3},
        {"frames 7", Header(4, 6, 7), planes, 4, 4},
        {"frames 300 passes the check only", Header(4, 6, 300), planes, 4, 0},
        {"frames 65536", Header(4, 6, 65536), planes, 4, 4},
        {"older form log2 frames 17", {4, 6, 17, 12544, 123}, planes, 4, 4},
        {"older form log2 frames 1000", {4, 6, 1000, 12544, 123}, planes, 4, 4},
        {"older form log2 frames 9 passes the check only", {4, 6, 9, 12544, 123}, planes, 4, 0},
        {"header camera differs", Header(4, 6, 8, 12544, 124), planes, 0, 6},
        {"header first frame differs (warning only)", Header(4, 6, 8, 99), planes, 0, 0},
        {"decimation 0", Header(4, 6, 8, 12544, 123, 0), planes, 7, 7},
        {"decimation 129", Header(4, 6, 8, 12544, 123, 129), planes, 7, 7},
        {"interleave 3", Header(4, 6, 8, 12544, 123, 1, 3), planes, 8, 8},
        {"interleave -1", Header(4, 6, 8, 12544, 123, 1, -1), planes, 8, 8},
        {"frame rate word 0", Header(4, 6, 8, 12544, 123, 1, 0, 0), planes, 9, 0},
        {"frame rate 10000.001 Hz", Header(4, 6, 8, 12544, 123, 1, 0, 10000001), planes, 9, 9},
        {"frame rate negative", Header(4, 6, 8, 12544, 123, 1, 0, -5), planes, 9, 9},
        {"version -2", Header(4, 6, 8, 12544, 123, 1, 0, 25000, -2), planes, 10, 10},
        {"version 0 reads as the written form", Header(4, 6, 8, 12544, 123, 1, 0, 25000, 0), planes, 0, 0},
        {"one byte short", Header(4, 6, 8), planes - 1, 11, 11},
        {"one byte over", Header(4, 6, 8), planes + 1, 11, 11},
        {"only 8 bytes", {-1, 4}, 0, 11, 11},
        {"16 bytes: enough for the reader, not for the check", {-1, 4, 6, 8}, 0, 11, 11},
        // rows x cols x 4 overflows 32 bits: 32767 x 32767 x 4 + 36 must not wrap to a small size.
        {"huge rows and cols", Header(32767, 32767, 8), planes, 11, 11},
    };
}

}  // namespace

TEST(FFFileRead, ReturnsTheCodeOfEachCraftedFileAndRenamesBadOnes) {
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        std::string bin = dir / kName, bad = dir / kBadName;
        // Each case gets a fresh folder, so a .bad file left by one case cannot affect the next.
        WriteWords(bin, c.words, c.planeBytes);
        EXPECT_EQ(MTPcompression_UChar_FileValidity(bin.c_str()), c.validityCode);
        EXPECT_TRUE(os::FileExists(bin)) << "the validity check never renames";

        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), c.readCode);
        // Every code in this table is 0 or at least 2, and a nonzero code moves the file to
        // kBadName, so exactly one of the two names exists afterwards.
        EXPECT_EQ(os::FileExists(bin), c.readCode == 0);
        EXPECT_EQ(os::FileExists(bad), c.readCode != 0);
        MTPcompression_UChar_MemCleanup(&state);
    }
}

TEST(FFFileRead, AFileThatCannotBeOpenedIsCodeOneAndKeepsItsName) {
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    std::string missing = dir / kName;
    // Code 1 leaves nothing to rename, so no .bad file may appear.
    EXPECT_EQ(MTPcompression_UChar_FileRead(missing.c_str(), &state), 1);
    EXPECT_EQ(MTPcompression_UChar_FileValidity(missing.c_str()), 1);
    EXPECT_FALSE(os::FileExists(dir / kBadName));

    // A folder with an FF name cannot be read either.
    std::filesystem::create_directory(missing);
    // The folder is neither renamed nor removed by the failed read.
    EXPECT_EQ(MTPcompression_UChar_FileRead(missing.c_str(), &state), 1);
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST(FFFileRead, ABadFileWhoseRenameFailsKeepsItsName) {
    TempFolder dir;
    std::string bin = dir / kName;
    WriteWords(bin, Header(0, 6, 8), 96);
    std::filesystem::create_directory(dir / kBadName);  // the target is taken by a folder
    // A nested folder keeps the target folder non-empty, so the rename cannot replace it.
    std::filesystem::create_directory(dir / (std::string(kBadName) + "/keep"));
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // Rows of 0 still give code 2 when the rename then fails, and the file stays under its .bin
    // name.
    EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 2);
    EXPECT_TRUE(os::FileExists(bin));
}

// An older .bad file of the same name is evidence too: it is never replaced, the new bad file
// keeps its .bin name and the console says so.
TEST(FFFileRead, ABadFileNeverReplacesAnOlderBadFile) {
    TempFolder dir;
    std::string bin = dir / kName, bad = dir / kBadName;
    WriteWords(bin, Header(0, 6, 8), 96);
    {
        // An older .bad file with known content, which must survive unchanged.
        std::ofstream older(bad, std::ios::binary);
        older << "older bad file";
    }
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 2);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(os::FileExists(bin));
    std::ifstream in(bad, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "older bad file");
    EXPECT_NE(console.find(bin + " is kept under its name: " + bad + " exists already"), std::string::npos)
        << console;
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFFileRead, TheSizeOfA640By480FileIsExact) {
    TempFolder dir;
    std::string bin = dir / kName;
    for (int64_t delta : {0, -1, 1}) {
        SCOPED_TRACE(delta);
        // 4 x 480 x 640 = 1228800 plane bytes plus 36 header bytes give exactly 1228836; one byte
        // less or one byte more must give code 11. The fourth argument fills the planes with 3,
        // which is also a valid maxframe.
        WriteWords(bin, Header(480, 640, 256), 4 * 480 * 640 + delta, 3);
        if (delta == 0) {
            ASSERT_EQ(std::filesystem::file_size(bin), 1228836u);
        }
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), delta == 0 ? 0 : 11);
        EXPECT_EQ(os::FileExists(dir / kBadName), delta != 0);
        MTPcompression_UChar_MemCleanup(&state);
        // The .bad file of a refused case is removed, so the next case's existence check starts
        // clean; the .bin file was renamed away and is written anew.
        std::filesystem::remove(dir / kBadName);
    }
}

TEST(FFFileRead, LoadsHeaderPlanesAndDerivedDataTakingCameraAndFrameFromTheName) {
    TempFolder dir;
    std::string sub = dir.Folder() + "FFarchive/";
    std::filesystem::create_directories(sub);
    std::string bin = sub + kName;
    // The header claims first frame 777 and camera 555, yet the reader takes camera 123 and first
    // frame 12544 from kName; every plane byte is 5.
    WriteWords(bin, Header(4, 6, 8, 777, 555, 2, 1, 29970), 96, 5);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 0);
    EXPECT_EQ(state.camera, 123);
    EXPECT_EQ(state.firstFrame, 12544);
    EXPECT_EQ(state.rows, 4);
    EXPECT_EQ(state.cols, 6);
    EXPECT_EQ(state.framesPerBlock, 8);
    EXPECT_EQ(state.decimation, 2);
    EXPECT_EQ(state.interleave, 1);
    EXPECT_DOUBLE_EQ(state.frameRate, 29.97);
    // folder keeps its trailing slash, path is the full path, and name is the bare file name.
    EXPECT_STREQ(state.folder, sub.c_str());
    EXPECT_STREQ(state.path, bin.c_str());
    EXPECT_STREQ(state.name, kName);
    EXPECT_EQ(state.avepixel[0], 5);
    // With every avepixel and stdpixel byte equal to 5, both global values come out as 5.
    EXPECT_EQ(state.globalMean, 5);
    EXPECT_EQ(state.globalSigma, 5);
    // frameCounts[f] counts the pixels whose maxframe is f; frameStarts[f] is where those pixels
    // begin in frameIndex, 0 here because frames 0 to 4 hold no pixel.
    EXPECT_EQ(state.frameCounts[5], 24);  // every maxframe is 5
    EXPECT_EQ(state.frameStarts[5], 0);
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFFileRead, OlderFormWithLog2FramesEightReadsAs256FramesAt2997Hz) {
    TempFolder dir;
    std::string bin = dir / kName;
    // Five raw words with no version word: rows, cols, log2 of the frame count (8, so 256 frames),
    // first frame and camera. The header is 20 bytes and the file 116.
    WriteWords(bin, {4, 6, 8, 12544, 123}, 96);
    ASSERT_EQ(std::filesystem::file_size(bin), 20u + 96u);
    EXPECT_EQ(MTPcompression_UChar_FileValidity(bin.c_str()), 0);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 0);
    EXPECT_EQ(state.framesPerBlock, 256);
    // Decimation, interleave and 29.97 Hz are implied by the older form, which stores none of
    // them.
    EXPECT_EQ(state.decimation, 1);
    EXPECT_EQ(state.interleave, 1);
    EXPECT_DOUBLE_EQ(state.frameRate, 29.97);
    EXPECT_EQ(state.rows, 4);
    EXPECT_EQ(state.cols, 6);
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFFileRead, DamagedMaxframeValuesAreLeftOutOfTheFrameIndex) {
    TempFolder dir;
    std::string bin = dir / kName;
    // 2 x 4 pixels, N = 8; maxframe plane: 0, 7, 8, 255, 3, 3, 200, 1
    std::vector<int32_t> words = Header(2, 4, 8);
    WriteWords(bin, words, 0);
    {
        std::ofstream out(bin, std::ios::binary | std::ios::app);
        // Four planes of 8 bytes, all 9; the second plane, the maxframe plane, is overwritten with
        // the damaged values.
        std::vector<unsigned char> planes(32, 9);
        unsigned char maxframe[8] = {0, 7, 8, 255, 3, 3, 200, 1};
        std::memcpy(planes.data() + 8, maxframe, 8);
        out.write(reinterpret_cast<const char*>(planes.data()), 32);
    }
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    testing::internal::CaptureStdout();
    ASSERT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // With N = 8 the valid frames are 0 to 7, so pixels 2, 3 and 6 (8, 255 and 200) are left out,
    // which gives 3.
    EXPECT_NE(out.find("WARNING ===> 3 pixels"), std::string::npos) << out;
    EXPECT_EQ(state.frameCounts[0], 1);
    EXPECT_EQ(state.frameCounts[1], 1);
    EXPECT_EQ(state.frameCounts[3], 2);
    EXPECT_EQ(state.frameCounts[7], 1);
    // frameIndex lists pixel numbers grouped by frame in ascending order: frame 3 holds pixels 4
    // and 5, and frame 7 holds pixel 1.
    EXPECT_EQ(state.frameIndex[state.frameStarts[3]], 4);
    EXPECT_EQ(state.frameIndex[state.frameStarts[3] + 1], 5);
    EXPECT_EQ(state.frameIndex[state.frameStarts[7]], 1);
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFFileRead, PrintsTheMessagesAsTheStationKnowsThem) {
    TempFolder dir;
    std::string bin = dir / kName;
    // Camera 124 against kName's 123 only warns. A frame rate word of 0 then ends the read with
    // code 9, and both messages name the file on a second, indented line.
    WriteWords(bin, Header(4, 6, 8, 12544, 124, 1, 0, 0), 96);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 9);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "WARNING ===> Camera# 124 in header does not match filename 123 MTPcompression_UChar_FileRead\n"
              "             " + bin + "\n"
              "ERROR ===> Frame rate 0.000000 outside valid range [0,10000] in MTPcompression_UChar_FileRead\n"
              "           " + bin + "\n");
}

TEST(FFFilenameParse, ReadsBothForms) {
    struct Case {
        const char* path;
        int32_t expect[9];  // year month day hour minute second ms camera first
    } cases[] = {
        {"FF123_20101231_235959_999_0000256.bin", {2010, 12, 31, 23, 59, 59, 999, 123, 256}},
        {"/data/ORVI/CapturedFiles/FF_000123_20181022_031505_123_0012544.bin",
         {2018, 10, 22, 3, 15, 5, 123, 123, 12544}},
        {"../Fx.d/FF_654321_20240229_000000_000_9999999.bin", {2024, 2, 29, 0, 0, 0, 0, 654321, 9999999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int32_t v[9];
        // In the 41-character form the camera is the six digits after "FF_". A folder before the
        // name is skipped, even one whose name holds a dot.
        MTPcompression_UChar_FilenameParse(c.path, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], c.expect[k]) << k;
    }
}

TEST(FFNameStrict, AcceptsOnlyBareNamesOfTheGrammar) {
    struct Case {
        const char* name;
        bool older;     // the older 37-character form accepted
        bool ok;
        int32_t expect[9];  // camera year month day hour minute second ms first
    } cases[] = {
        {"FF_000123_20181022_031505_123_0012544.bin", false, true, {123, 2018, 10, 22, 3, 15, 5, 123, 12544}},
        {"FF123_20101231_235959_999_0000256.bin", true, true, {123, 2010, 12, 31, 23, 59, 59, 999, 256}},
        {"FF123_20101231_235959_999_0000256.bin", false, false, {}},
        {"FF_000123_20181022_031505_123_0012544.bin ", false, false, {}},
        {"../FF_0123_20181022_031505_123_0012544.bin", false, false, {}},
        {"FF_000123_20181022_031505_123_001/544.bin", false, false, {}},
        {"FF_00012a_20181022_031505_123_0012544.bin", false, false, {}},
        {"FF_000123_20181322_031505_123_0012544.bin", false, false, {}},
        {"FF_000123_20181022_241505_123_0012544.bin", false, false, {}},
        {"FF_000123_20181022_031505_123_0012544.bim", false, false, {}},
        {"FF_000123_20181022_031505_123_00125440.bin", false, false, {}},
        {"FF12_20101231_235959_999_00002560.bin", true, false, {}},
        {"", true, false, {}},
    };
    // Refused here: a 37-character name without the older flag, a trailing blank, any folder, a
    // slash or a letter among the digits, month 13, hour 24, another extension, and an empty name.
    // The older name with a two-digit camera and an eight-digit frame is also refused, although it
    // still has 37 characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = common::ff::ParseFFName(c.name, c.older);  // never ends the program
        ASSERT_EQ(f.has_value(), c.ok);
        if (!f) continue;
        int32_t got[9] = {f->camera, f->year, f->month, f->day, f->hour, f->minute, f->second, f->millisecond,
                          f->firstFrame};
        for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], c.expect[k]) << k;
    }
}

TEST(FFFilenameParseDeathTest, ANameOfWrongLengthEndsTheProgram) {
    int32_t v[9];
    auto parse = [&](const char* path) {
        MTPcompression_UChar_FilenameParse(path, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    };
    // "FF_00012_..." has a five-digit camera and is 40 characters long. The two paths whose last
    // part is not a name are expected to report length 0, and the name cut to ".b" is 39
    // characters.
    EXPECT_FATAL(parse("FF_00012_20181022_031505_123_0012544.bin"), 1,
                 "ERROR ===> FF filename length 40 not 37 or 41 in MTPcompression_UChar_FilenameParse\n"
                 "           FF_00012_20181022_031505_123_0012544.bin");
    EXPECT_FATAL(parse("/data/capture_without_dot"), 1, "FF filename length 0 not 37 or 41");
    EXPECT_FATAL(parse("/data/name.bin"), 1, "FF filename length 0 not 37 or 41");
    EXPECT_FATAL(parse("F_000123_20181022_031505_123_0012544.bin"), 1, "not 37 or 41");
    EXPECT_FATAL(parse("FF_000123_20181022_031505_123_0012544.b"), 1, "not 37 or 41");
    EXPECT_FATAL(parse(""), 1, "not 37 or 41");
}

TEST(FFFileReadDeathTest, AFileWithAWrongNameEndsTheProgramAfterItsSizeIsChecked) {
    TempFolder dir;
    std::string path = dir / "FF_12_wrong.bin";
    // The size is right for 4 x 6 pixels, so the read gets past the size check and reaches the
    // 15-character name.
    WriteWords(path, Header(4, 6, 8), 96);
    FFcompressionState state;
    EXPECT_FATAL(MTPcompression_UChar_FileRead(path.c_str(), &state), 1, "FF filename length 15 not 37 or 41");
    EXPECT_FATAL(MTPcompression_UChar_FileValidity(path.c_str()), 1, "FF filename length 15 not 37 or 41");
}

TEST(FFFileRead, AFileWithTheOlder37CharacterNameReadsWithItsCamera) {
    TempFolder dir;
    const char* name = "FF123_20101231_235959_999_0000256.bin";
    std::string bin = dir / name;
    // The header's first frame 256 and camera 123 agree with the older name.
    WriteWords(bin, Header(4, 6, 8, 256, 123), 96);
    EXPECT_EQ(MTPcompression_UChar_FileValidity(bin.c_str()), 0);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), 0);
    EXPECT_EQ(state.camera, 123);
    EXPECT_EQ(state.firstFrame, 256);
    EXPECT_STREQ(state.name, name);
    EXPECT_STREQ(state.folder, dir.Folder().c_str());
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFHeader, ReadsBothFormsAndRefusesWhatIsNotAHeader) {
    test_support::TempFolder dir;
    auto write = [&](const std::string& name, const std::vector<int32_t>& words, int64_t extra) {
        fftest::WriteWords(dir / name, words, extra);
        return dir / name;
    };
    common::ff::FFheader h;
    std::string error;
    // A first word of -1 marks the newer form: nine words with the planes at byte 36, and a frame
    // rate word of 29970 read as 29.97 Hz.
    ASSERT_TRUE(common::ff::ReadFFHeader(write("new.bin", {-1, 480, 640, 256, 512, 101, 1, 2, 29970}, 8), h, &error)) << error;
    EXPECT_FALSE(h.olderForm);
    EXPECT_EQ(h.rows, 480);
    EXPECT_EQ(h.cols, 640);
    EXPECT_EQ(h.framesPerBlock, 256);
    EXPECT_EQ(h.firstFrame, 512);
    EXPECT_EQ(h.camera, 101);
    EXPECT_EQ(h.interleave, 2);
    EXPECT_DOUBLE_EQ(h.frameRate, 29.97);
    EXPECT_EQ(h.planesOffset, 36);

    // Without the -1, the five words are the older form: the frame word 8 is a power of two (256
    // frames), and the planes start at byte 20.
    ASSERT_TRUE(common::ff::ReadFFHeader(write("old.bin", {480, 640, 8, 0, 7}, 8), h, &error)) << error;
    EXPECT_TRUE(h.olderForm);
    EXPECT_EQ(h.framesPerBlock, 256);
    EXPECT_EQ(h.camera, 7);
    EXPECT_EQ(h.planesOffset, 20);
    EXPECT_EQ(h.interleave, 1);
    EXPECT_EQ(h.decimation, 1);
    EXPECT_DOUBLE_EQ(h.frameRate, 29.97);

    struct Bad { std::vector<int32_t> words; const char* why; };
    // Three words, or none, are too short, and version -2 is unknown; each error must name the
    // file.
    for (const Bad& bad : {Bad{{-1, 480, 640}, "too short"}, Bad{{-2, 480, 640, 256, 0, 1, 1, 2, 25000}, "unknown FF header version -2"},
                           Bad{{}, "too short"}}) {
        EXPECT_FALSE(common::ff::ReadFFHeader(write("bad.bin", bad.words, 0), h, &error));
        EXPECT_NE(error.find(bad.why), std::string::npos) << error;
        EXPECT_NE(error.find("bad.bin"), std::string::npos) << error;
    }
    EXPECT_FALSE(common::ff::ReadFFHeader(dir / "missing.bin", h, &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

// The older form's frame count is decoded once: the header reader, the header-only check and the
// full reader all see 2 to the power of the word, 1 for a word of 0 or less, and a count past
// every range (never a shift by 31 or more) for a word too large for 32 bits.
TEST(FFHeader, TheOlderFormFrameCountIsTheSameForEveryReader) {
    struct Case {
        int32_t log2Frames;
        int32_t frames;
        int32_t validityCode, readCode;
    };
    // Columns: the log2 word, the frame count expected, then the validity code and the read code.
    // Words of 0 or below give 1 and words of 31 or more give INT32_MAX; 512 passes the check but
    // not the reader, and counts below 8 or from 65536 up fail both.
    const Case cases[] = {
        {INT32_MIN, 1, 4, 4}, {-3, 1, 4, 4},   {0, 1, 4, 4},          {1, 2, 4, 4},
        {3, 8, 0, 0},         {8, 256, 0, 0},  {9, 512, 0, 4},        {16, 65536, 4, 4},
        {17, 131072, 4, 4},   {30, 1 << 30, 4, 4}, {31, INT32_MAX, 4, 4}, {1000, INT32_MAX, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log2Frames);
        TempFolder dir;
        const std::string bin = dir / kName;
        WriteWords(bin, {4, 6, c.log2Frames, 12544, 123}, 96);

        common::ff::FFheader h;
        ASSERT_TRUE(common::ff::ReadFFHeader(bin, h));
        EXPECT_EQ(h.framesPerBlock, c.frames);
        EXPECT_EQ(common::ff::OlderFormFramesPerBlock(c.log2Frames), c.frames);

        // The count is searched with a blank on each side, so that a 1 cannot match the start of
        // 131072.
        const std::string count = " " + std::to_string(c.frames) + " ";
        testing::internal::CaptureStdout();
        EXPECT_EQ(MTPcompression_UChar_FileValidity(bin.c_str()), c.validityCode);
        std::string console = testing::internal::GetCapturedStdout();
        if (c.validityCode != 0) {
            EXPECT_NE(console.find("Number of frames" + count), std::string::npos) << console;
        }

        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        testing::internal::CaptureStdout();
        EXPECT_EQ(MTPcompression_UChar_FileRead(bin.c_str(), &state), c.readCode);
        console = testing::internal::GetCapturedStdout();
        if (c.readCode != 0) {
            EXPECT_NE(console.find("Number of frames" + count), std::string::npos) << console;
        } else {
            EXPECT_EQ(state.framesPerBlock, c.frames);
        }
        MTPcompression_UChar_MemCleanup(&state);
    }
}

// Header bytes cut anywhere decode the words that are there and say which are missing, so each
// reader can name the first missing one.
TEST(FFHeader, DecodingCutBytesTellsWhichWordsArePresent) {
    unsigned char bytes[36] = {};
    // Writes each word little-endian, four bytes per word, from the front of the buffer.
    auto put = [&](const std::vector<int32_t>& words) {
        for (size_t k = 0; k < words.size(); ++k)
            for (size_t b = 0; b < 4; ++b)
                bytes[4 * k + b] = static_cast<unsigned char>(static_cast<uint32_t>(words[k]) >> (8 * b));
    };
    put({-1, 480, 640, 256, 512, 101, 2, 1, 25000});
    using common::ff::FFfield;
    const FFfield fields[] = {FFfield::Rows,   FFfield::Cols,       FFfield::Frames,     FFfield::FirstFrame,
                              FFfield::Camera, FFfield::Decimation, FFfield::Interleave, FFfield::FrameRate};
    // For every cut from 0 to 36 bytes only whole words count, so 11 bytes give 2 words, the
    // version and rows. Field f needs (f + 2) x 4 bytes, which means rows needs 8.
    for (size_t count = 0; count <= sizeof bytes; ++count) {
        SCOPED_TRACE(count);
        const common::ff::FFheader h = common::ff::DecodeFFHeader(bytes, count);
        EXPECT_EQ(h.wordsPresent, static_cast<int>(count / 4));
        EXPECT_EQ(h.Complete(), count == 36);
        for (int f = 0; f < 8; ++f) EXPECT_EQ(h.Has(fields[f]), static_cast<size_t>(f + 2) * 4 <= count) << f;
    }
    const common::ff::FFheader full = common::ff::DecodeFFHeader(bytes, 36);
    EXPECT_EQ(full.decimation, 2);
    EXPECT_EQ(full.frameRateWord, 25000);
    // At 35 bytes the ninth word is incomplete, so the frame rate word reads as 0.
    EXPECT_EQ(common::ff::DecodeFFHeader(bytes, 35).frameRateWord, 0);

    // The older form: five words, the rest implied.
    put({480, 640, 8, 0, 7});
    // Only the first five words are replaced; bytes 20 to 35 still hold the newer header's last
    // words, and the older form does not count them.
    common::ff::FFheader h = common::ff::DecodeFFHeader(bytes, 36);
    EXPECT_TRUE(h.olderForm);
    EXPECT_TRUE(h.Complete());
    EXPECT_EQ(h.wordsPresent, 5);
    EXPECT_EQ(h.planesOffset, 20);
    // Twelve bytes give rows, cols and frames. The first frame is missing, while the frame rate,
    // implied by the older form, counts as present.
    h = common::ff::DecodeFFHeader(bytes, 12);
    EXPECT_TRUE(h.Has(FFfield::Frames));
    EXPECT_FALSE(h.Has(FFfield::FirstFrame));
    EXPECT_TRUE(h.Has(FFfield::FrameRate));
    EXPECT_FALSE(h.Complete());
}

// Every program reads an FF name through ParseFFName: a detection file's line that carries a
// folder before the name, the name in a path, and a bare name agree on the fields, and what one
// refuses none takes for a name.
TEST(FFNameStrict, LinesPathsAndBareNamesGiveTheSameFields) {
    struct Case {
        const char* text;       // a detection-file line
        bool found;
        int32_t expect[9];      // camera year month day hour minute second ms first
    } cases[] = {
        {"FF_000123_20181022_031505_123_0012544.bin", true, {123, 2018, 10, 22, 3, 15, 5, 123, 12544}},
        {"C:/ORVI/CapturedFiles/FF_000123_20181022_031505_123_0012544.bin", true,
         {123, 2018, 10, 22, 3, 15, 5, 123, 12544}},
        {"FF123_20101231_235959_999_0000256.bin", true, {123, 2010, 12, 31, 23, 59, 59, 999, 256}},
        {"FF_000123_20181022_031505_123_0012544.fits", false, {}},
        {"FF_000123_20181022_031505_123_001254x.bin", false, {}},
        {"FF_000123_20181022_241505_123_0012544.bin", false, {}},
        {"no name here", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto f = common::ff::FindFFName(c.text);
        ASSERT_EQ(f.has_value(), c.found);
        const std::string text(c.text);
        // The bare name is taken from the first "FF" onward; text without one is passed whole and
        // must be refused.
        const size_t at = text.find("FF");
        const std::string name = at == std::string::npos ? text : text.substr(at);
        if (!c.found) {
            EXPECT_FALSE(common::ff::ParseFFName(name, true).has_value());
            continue;
        }
        const auto bare = common::ff::ParseFFName(name, true);
        ASSERT_TRUE(bare.has_value());
        int32_t v[9];
        // FilenameParse fills the year first and the camera eighth; the pointers are reordered so
        // that v lines up with the camera-first order of expect.
        MTPcompression_UChar_FilenameParse(c.text, &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[0], &v[8]);
        const int32_t found[9] = {f->camera, f->year, f->month, f->day, f->hour, f->minute, f->second, f->millisecond,
                                  f->firstFrame};
        const int32_t parsed[9] = {bare->camera, bare->year, bare->month, bare->day, bare->hour, bare->minute,
                                   bare->second, bare->millisecond, bare->firstFrame};
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(found[k], c.expect[k]) << k;
            EXPECT_EQ(parsed[k], c.expect[k]) << k;
            EXPECT_EQ(v[k], c.expect[k]) << k;
        }
        // olderForm holds exactly for 37-character names.
        EXPECT_EQ(f->olderForm, name.size() == 37);
    }
}

// The routine that ends the program on a name of wrong length reads a name of the right length
// that is no FF name as all zeros, never as the digits it happens to hold.
TEST(FFFilenameParse, ANameOfTheRightLengthThatIsNoFFNameGivesZeros) {
    // Each path has 41 characters after its last slash, so no length error ends the program. A
    // letter among the digits, a .bad extension and month 13 make the names invalid.
    for (const char* path : {"/data/FF_000123_20181022_031505_123_001254x.bin",
                             "/data/FF_000123_20181022_031505_123_0012544.bad",
                             "FF_000123_20181322_031505_123_0012544.bin"}) {
        SCOPED_TRACE(path);
        // Every output starts at 1, so any zero must have been written by the call.
        int32_t v[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        MTPcompression_UChar_FilenameParse(path, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], 0) << k;
    }
}
