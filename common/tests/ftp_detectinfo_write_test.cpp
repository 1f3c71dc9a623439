/*
 * Exercises the FTPdetectinfo writer through its open, write and close calls. OpenFTPMeteorFile
 * either creates a file with an 11-line header or, given empty folder names, reopens one for
 * appending and returns the count read from its first line. WriteFTPMeteorRecord appends one
 * track, and CloseFTPMeteorFile rewrites the six-digit count line with the number it is given.
 * Slot overloads keep several files open at once, numbered 0 to 4. CreateFTPMeteorFile reports
 * failures through an error string, where OpenFTPMeteorFile ends the program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/detections/ftp_detectinfo.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMaxSegments;
using common::detections::FTPMeteorRecord;
using common::detections::OpenFTPMeteorFile;
using common::detections::WriteFTPMeteorRecord;

namespace {

using test_support::Lines;
using test_support::ReadAll;

// Builds a track whose per-segment values change with the segment number k, so each segment line
// can be told apart. Only the first min(segments, FTPMaxSegments) entries are filled, which lets a
// caller raise segments afterwards, as the 512-segment test does.
FTPMeteorRecord Track(int32_t camera, int32_t meteor, int32_t segments) {
    FTPMeteorRecord r;
    r.ffName = "FF_000123_20181022_031505_123_0012544.bin";
    r.calName = "CAL_000123_20181021_220000_000.txt";
    r.camera = camera;
    r.meteorNumber = meteor;
    r.segments = segments;
    r.frameRate = 25.0;
    r.hnr = 12.34;
    r.mle = 1.0;
    r.bin = 1.0;
    r.pixelsPerFrame = 3.25;
    r.rho = 120.5;
    r.phi = -45.0;
    // The cap keeps the loop inside the fixed-size per-segment arrays when segments exceeds
    // FTPMaxSegments.
    for (int32_t k = 0; k < segments && k < FTPMaxSegments; ++k) {
        r.frame[k] = 10.0 + 0.5 * k;
        r.column[k] = 320.5 + k;
        r.row[k] = 240.25 - k;
        r.ra[k] = 120.0;
        r.dec[k] = 45.0;
        r.azimuth[k] = 90.0;
        r.elevation[k] = 30.0;
        r.intensity[k] = 150 + k;
    }
    return r;
}

}  // namespace

TEST(FTPdetectinfoWrite, CreatesHeaderAppendsRecordsAndRewritesTheCount) {
    test_support::TempFolder dir;
    std::string path = dir.File("FTPdetectinfo_test.txt");
    // Non-empty folder names create a new file, and the value returned is the meteor count, 0 for
    // a new file.
    EXPECT_EQ(OpenFTPMeteorFile(path, "/station/ORVI/ArchivedFiles/s/", "/station/ORVI/Cal/"), 0);
    std::vector<std::string> header = Lines(ReadAll(path));
    // The header is 11 lines; header[3] and header[6] are not checked here.
    ASSERT_EQ(header.size(), 11u);
    EXPECT_EQ(header[0], "Meteor Count = 000000");
    EXPECT_EQ(header[1], std::string(53, '-'));
    // The processing time varies, so only the fixed prefix and the total length of a date in this
    // form are checked.
    EXPECT_EQ(header[2].rfind("Processed with FTP 2.3 on ", 0), 0u) << header[2];
    EXPECT_EQ(header[2].size(), std::string("Processed with FTP 2.3 on Mon Oct 22 03:15:05 2018").size());
    EXPECT_EQ(header[4], "FF  folder = /station/ORVI/ArchivedFiles/s/");
    EXPECT_EQ(header[5], "CAL folder = /station/ORVI/Cal/");
    EXPECT_EQ(header[7], "FF  file processed");
    EXPECT_EQ(header[8], "CAL file processed");
    EXPECT_EQ(header[9], "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi");
    EXPECT_EQ(header[10], "Per segment:  Frame# Col Row RA Dec Azim Elev Inten");

    // Each record takes four lines plus one per segment: a 55-dash rule, the FF name, the CAL name
    // and the summary line, then the segment lines.
    EXPECT_TRUE(WriteFTPMeteorRecord(Track(123, 1, 3)));
    EXPECT_TRUE(WriteFTPMeteorRecord(Track(123, 2, 5)));
    std::string error;
    // Closing rewrites the count line with the number given, 2 here, and fills error when it
    // fails.
    EXPECT_TRUE(CloseFTPMeteorFile(2, &error)) << error;

    std::string text = ReadAll(path);
    std::vector<std::string> lines = Lines(text);
    // 11 header lines, plus 4 + 3 for the first track, plus 4 + 5 for the second, make 27.
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "Meteor Count = 000002");
    // Every line ends in CR LF.
    size_t lineFeeds = 0, crLfs = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\n') continue;
        ++lineFeeds;
        if (k > 0 && text[k - 1] == '\r') ++crLfs;
    }
    // Counting the LFs, and the CRs just before them, separately shows there is no bare LF and no
    // unterminated last line.
    EXPECT_EQ(lineFeeds, 27u);
    EXPECT_EQ(crLfs, 27u);
    // The record's exact text.
    EXPECT_EQ(lines[11], std::string(55, '-'));
    EXPECT_EQ(lines[12], "FF_000123_20181022_031505_123_0012544.bin");  // longer than 38: not cut
    EXPECT_EQ(lines[13], "CAL_000123_20181021_220000_000.txt");
    // Summary of Track(123, 1, 3): camera 000123, meteor 0001, segments 0003 and 25 fps as
    // 0025.00. hnr 12.34 is kept to one decimal as 012.3, pixelsPerFrame 3.25 prints as 003.2, rho
    // as 0120.5 and phi as -045.0.
    EXPECT_EQ(lines[14], "000123 0001 0003 0025.00 012.3 001.0 001.0 003.2 0120.5 -045.0");
    EXPECT_EQ(lines[15], "0010.0 0320.50 0240.25 120.00 045.00 090.00 030.00 000150");
    // lines[15] is segment 0 and lines[17] is segment 2: frame 10.0 + 0.5 * 2 = 11.0, column
    // 322.5, row 238.25, intensity 152.
    EXPECT_EQ(lines[17], "0011.0 0322.50 0238.25 120.00 045.00 090.00 030.00 000152");
}

TEST(FTPdetectinfoWrite, PadsShortNamesAndKeepsAtMost512Segments) {
    test_support::TempFolder dir;
    std::string path = dir.File("pad.txt");
    OpenFTPMeteorFile(path, "ff/", "cal/");
    FTPMeteorRecord r = Track(7, 1, 2);
    r.ffName = "FF007_20181022_031505_123_0012544.bin";
    r.calName = "CAL_7.txt";
    EXPECT_TRUE(WriteFTPMeteorRecord(r));
    FTPMeteorRecord big = Track(7, 2, FTPMaxSegments);
    big.segments = 600;  // more than the record can hold
    EXPECT_TRUE(WriteFTPMeteorRecord(big));
    EXPECT_TRUE(CloseFTPMeteorFile(2));
    std::vector<std::string> lines = Lines(ReadAll(path));
    // This 37-character FF name gets one blank to reach 38; CAL_7.txt, 9 characters, gets 18
    // blanks to reach 27.
    EXPECT_EQ(lines[12], "FF007_20181022_031505_123_0012544.bin ");
    EXPECT_EQ(lines[13], std::string("CAL_7.txt") + std::string(18, ' '));
    EXPECT_EQ(lines[14].substr(0, 17), "000007 0001 0002 ");
    // The second track starts at lines[17], after 11 header lines and 4 + 2 for the first, so
    // lines[20] is its summary. Its segment count reads 0512 although segments was 600.
    EXPECT_EQ(lines[20].substr(0, 17), "000007 0002 0512 ");
    // The second track writes 512 segment lines, not 600.
    EXPECT_EQ(lines.size(), 11u + 4u + 2u + 4u + 512u);
}

TEST(FTPdetectinfoWrite, ReopensForAppendingAndReturnsTheCount) {
    test_support::TempFolder dir;
    std::string path = dir.File("append.txt");
    OpenFTPMeteorFile(path, "ff/", "cal/");
    WriteFTPMeteorRecord(Track(1, 1, 1));
    ASSERT_TRUE(CloseFTPMeteorFile(1));

    // Empty folder names reopen the file for appending: the header stays, and 1 comes back from
    // its count line.
    EXPECT_EQ(OpenFTPMeteorFile(path, "", ""), 1);
    EXPECT_TRUE(WriteFTPMeteorRecord(Track(1, 2, 2)));
    ASSERT_TRUE(CloseFTPMeteorFile(2));
    std::vector<std::string> lines = Lines(ReadAll(path));
    // 11 header lines, 4 + 1 for track 1 and 4 + 2 for track 2; lines[16] starts track 2 and
    // lines[19] is its summary.
    ASSERT_EQ(lines.size(), 11u + 5u + 6u);
    EXPECT_EQ(lines[0], "Meteor Count = 000002");
    EXPECT_EQ(lines[16], std::string(55, '-'));
    EXPECT_EQ(lines[19].substr(0, 12), "000001 0002 ");
}

TEST(FTPdetectinfoWrite, ReopeningAFileWithoutCountLineGivesZero) {
    test_support::TempFolder dir;
    std::string path = dir.File("nocount.txt");
    test_support::WriteAll(path, "something else\r\n");
    // Without a count line the reopen returns 0 rather than failing.
    EXPECT_EQ(OpenFTPMeteorFile(path, "", ""), 0);
    EXPECT_TRUE(CloseFTPMeteorFile(0));
}

TEST(FTPdetectinfoWrite, AppendingToAFileCutInsideItsLastLineStartsANewLine) {
    test_support::TempFolder dir;
    std::string path = dir.File("cut.txt");
    // The file stops inside a segment line, with no line end.
    test_support::WriteAll(path, "Meteor Count = 000001\n0010.0 0320.50 02");
    EXPECT_EQ(OpenFTPMeteorFile(path, "", ""), 1);
    EXPECT_TRUE(WriteFTPMeteorRecord(Track(1, 2, 1)));
    EXPECT_TRUE(CloseFTPMeteorFile(2));
    std::vector<std::string> lines = Lines(ReadAll(path));
    // The count line comes first, then the cut line kept as it was, then 4 + 1 lines for the new
    // track, which starts on its own line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "0010.0 0320.50 02");
    EXPECT_EQ(lines[2], std::string(55, '-'));
}

TEST(FTPdetectinfoWrite, SlotsHoldSeparateFiles) {
    test_support::TempFolder dir;
    // Slot overloads take the slot number first. Slot 0 gets no records and slot 1 gets one
    // single-segment track.
    OpenFTPMeteorFile(0, dir.File("confirmed.txt"), "ff/", "cal/");
    OpenFTPMeteorFile(1, dir.File("rejected.txt"), "ff/", "cal/");
    EXPECT_TRUE(WriteFTPMeteorRecord(1, Track(5, 1, 1)));
    EXPECT_TRUE(CloseFTPMeteorFile(0, 0));
    EXPECT_TRUE(CloseFTPMeteorFile(1, 1));
    EXPECT_EQ(Lines(ReadAll(dir.File("confirmed.txt"))).size(), 11u);
    // Slot 0's file holds only the 11 header lines; slot 1's holds 11 + 4 + 1.
    EXPECT_EQ(Lines(ReadAll(dir.File("rejected.txt"))).size(), 16u);
}

TEST(FTPdetectinfoWrite, ReportsFailuresInsteadOfIgnoringThem) {
    std::string error;
    // Slot 3 is not opened in this test, so the write fails and the error names the slot.
    EXPECT_FALSE(WriteFTPMeteorRecord(3, Track(1, 1, 1), &error));
    EXPECT_NE(error.find("slot 3"), std::string::npos);
    // Closing slot 4, also not open here, fails too.
    EXPECT_FALSE(CloseFTPMeteorFile(4, 0, &error));

    // A count too large for the six-digit line is refused and the line is left alone.
    test_support::TempFolder dir;
    std::string path = dir.File("big.txt");
    OpenFTPMeteorFile(path, "ff/", "cal/");
    // 1,000,000 is the first count that needs seven digits.
    EXPECT_FALSE(CloseFTPMeteorFile(1000000, &error));
    EXPECT_EQ(Lines(ReadAll(path))[0], "Meteor Count = 000000");

    // A full disk: the data and the count line cannot be written.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail, so close must report an error naming that file.
    OpenFTPMeteorFile("/dev/full", "", "");
    WriteFTPMeteorRecord(Track(1, 1, 3));
    error.clear();
    EXPECT_FALSE(CloseFTPMeteorFile(1, &error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

// Exit code 62 marks a failed create; 61 marks a failed reopen or a slot outside 0 to 4. Each
// message begins and ends with a blank.
TEST(FTPdetectinfoWriteDeath, CreateOpenAndSlotFailuresEndTheProgram) {
    // The console messages go to stdout; the death test reads stderr.
    EXPECT_EXIT((::dup2(2, 1), OpenFTPMeteorFile("/nonexistent/folder/x.txt", "ff/", "cal/")),
                testing::ExitedWithCode(62),
                "^ Cannot open FTP detection log file /nonexistent/folder/x\\.txt for writing \n$");
    EXPECT_EXIT((::dup2(2, 1), OpenFTPMeteorFile("/nonexistent/folder/x.txt", "", "")),
                testing::ExitedWithCode(61),
                "^ Cannot open FTP log file /nonexistent/folder/x\\.txt for read/write \n$");
    EXPECT_EXIT((::dup2(2, 1), OpenFTPMeteorFile(5, "/tmp/x.txt", "ff/", "cal/")),
                testing::ExitedWithCode(61),
                "^ OpenFTPMeteorFile /tmp/x\\.txt log file 5 out of range \\[0,4\\] \n$");
}

TEST(FTPdetectinfoWrite, CreatingWithoutEndingTheProgramReportsEveryFailure) {
    test_support::TempFolder dir;
    std::string path = dir.File("merged.txt");
    std::string error;
    // Unlike OpenFTPMeteorFile, CreateFTPMeteorFile returns false with a message instead of ending
    // the program.
    ASSERT_TRUE(CreateFTPMeteorFile(2, path, "ff/", "cal/", &error));
    ASSERT_TRUE(WriteFTPMeteorRecord(2, Track(7, 1, 2)));
    ASSERT_TRUE(CloseFTPMeteorFile(2, 1));
    auto lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), 11u + 4u + 2u);
    EXPECT_EQ(lines[0], "Meteor Count = 000001");
    EXPECT_EQ(lines[4], "FF  folder = ff/");

    EXPECT_FALSE(CreateFTPMeteorFile(2, "/nonexistent/folder/x.txt", "ff/", "cal/", &error));
    // The error text is the same message the exiting open prints, blanks included.
    EXPECT_EQ(error, " Cannot open FTP detection log file /nonexistent/folder/x.txt for writing ");
    EXPECT_FALSE(WriteFTPMeteorRecord(2, Track(7, 1, 2)));  // nothing left open in the slot
    EXPECT_FALSE(CreateFTPMeteorFile(5, path, "ff/", "cal/", &error));
    EXPECT_NE(error.find("slot 5"), std::string::npos) << error;
    // The /dev/full checks are skipped where the device does not exist.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(CreateFTPMeteorFile(2, "/dev/full", "ff/", "cal/", &error));  // the header cannot be written
}
