/*
 * Tests for reading FTPdetectinfo text files. Some files are written through OpenFTPMeteorFile,
 * WriteFTPMeteorRecord and CloseFTPMeteorFile; others are built as text by the Header and Track
 * helpers. Each file is read either whole by ReadFTPMeteorFile or by ReadFTPMeteorHeader followed
 * by ReadFTPMeteorTrack calls. The damaged-file cases run both readers on the same text and check
 * the track count, warnings and per-track segments. Console output is captured because progress
 * and warnings go to stdout, and an unreadable file is expected to end the process with code 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/detections/ftp_detectinfo.h"
#include "common/astro/time_coords.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::detections::CloseFTPMeteorFile;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::OpenFTPMeteorFile;
using common::detections::ReadFTPMeteorFile;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::detections::UniqueCameraList;
using common::detections::WriteFTPMeteorRecord;

namespace {

// Builds the header text around the given count line. The FF folder line uses backslashes and ends
// in a space; the PeakFrame test expects it read back as
// "C:/ORVI/ArchivedFiles/2018_10_22_01_00_00/".
std::string Header(const std::string& countLine) {
    std::string rule(53, '-');
    return countLine + "\n" + rule + "\nProcessed with FTP 2.3 on Mon Oct 22 03:15:05 2018\n" + rule +
           "\nFF  folder = C:\\ORVI\\ArchivedFiles\\2018_10_22_01_00_00\\ \nCAL folder = /s/ORVI/Cal/\n" +
           rule +
           "\nFF  file processed\nCAL file processed\n"
           "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi\n"
           "Per segment:  Frame# Col Row RA Dec Azim Elev Inten\n";
}

// Zero-pads the count to six digits, so a count of 2 gives "Meteor Count = 000002".
std::string Header(int count) { return Header(common::text::Format("Meteor Count = %06d", count)); }

// One track as the detector writes it: `declared` in the summary line, `lines` segment lines.
std::string Track(int camera, int meteor, int declared, int lines, int second = 5) {
    // The FF name carries the camera and the second, which the reader turns into the track's date.
    // The summary line declares `declared` segments, independent of how many lines follow.
    std::string text = std::string(55, '-') + "\n" +
                       common::text::Format("FF_%06d_20181022_0315%02d_123_0012544.bin  \n", camera, second) +
                       "CAL_000123_20181021_220000_000.txt \n" +
                       common::text::Format("%06d %04d %04d 0025.00 012.3 001.0 001.0 003.2 0120.5 0045.0\n",
                                            camera, meteor, declared);
    // Frames are formatted with %06.1f, so k = 1 gives "0011.0" and k = 2 gives "0012.0". The
    // Replace calls below use these to target the second or third segment line. Intensities rise
    // as 100 + k, so the last line holds the peak.
    for (int k = 0; k < lines; ++k) {
        text += common::text::Format("%06.1f 0320.50 0240.25 120.00 045.00 090.00 030.00 %06d\n", 10.0 + k,
                                     100 + k);
    }
    return text;
}

// Copied out per track, because info.record is overwritten by each ReadFTPMeteorTrack call.
struct TrackSeen {
    int32_t meteor;
    int32_t segments;
};

// Reads the file track by track and notes what each track held.
std::vector<TrackSeen> ReadTrackByTrack(const std::string& path) {
    FTPMeteorFileInfo info;
    std::vector<TrackSeen> seen;
    // A failed header read yields an empty list, which the MissingCountLine case expects.
    if (!ReadFTPMeteorHeader(path, info)) return seen;
    // Stops at the declared count or at the first track that cannot be read, whichever comes
    // first.
    for (int k = 0; k < info.meteorCount && ReadFTPMeteorTrack(info); ++k) {
        seen.push_back({info.record.meteorNumber, info.record.segments});
    }
    return seen;
}

// Substring match, so each case only needs to name a distinctive fragment of its warning.
bool HasWarning(const FTPMeteorFileInfo& info, const std::string& text) {
    for (const std::string& w : info.warnings) {
        if (w.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Four records are written out of time order, and camera 12 appears twice. The test checks the
// unique-camera order, the Julian sort index and the frame-rate default on read-back.
TEST(FTPdetectinfoRead, WrittenFileReadsBackWithCamerasAndJulianOrder) {
    test_support::TempFolder dir;
    std::string path = dir.File("FTPdetectinfo_roundtrip.txt");
    OpenFTPMeteorFile(path, "/s/ORVI/ArchivedFiles/x/", "/s/ORVI/Cal/");
    const int cameras[] = {12, 7, 12, 3};
    const int seconds[] = {40, 10, 30, 20};
    for (int k = 0; k < 4; ++k) {
        FTPMeteorRecord r;
        r.ffName = common::text::Format("FF_%06d_20181022_0315%02d_250_0012544.bin", cameras[k], seconds[k]);
        r.calName = "CAL_000012_20181021_220000_000.txt";
        r.camera = cameras[k];
        r.meteorNumber = k + 1;
        r.segments = 2;
        // Frame 4.5 has the larger intensity (80 against 40), so the peak frame is 4.
        r.frameRate = k == 0 ? 0.0 : 25.0;  // written as 0, read back as 29.97
        r.frame[0] = 3.0;
        r.frame[1] = 4.5;
        r.column[1] = 12.25;
        r.ra[1] = 359.99;
        r.dec[1] = -12.5;
        r.intensity[0] = 40;
        r.intensity[1] = 80;
        ASSERT_TRUE(WriteFTPMeteorRecord(r));
    }
    ASSERT_TRUE(CloseFTPMeteorFile(4));

    FTPMeteorFileInfo info;
    UniqueCameraList list;
    testing::internal::CaptureStdout();
    // Returns the number of tracks read.
    EXPECT_EQ(ReadFTPMeteorFile(path, info, list), 4);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console,
              " Reading 4 tracks from the FTPdetectinfo file\n"
              "Unique camera 12\nUnique camera 7\nUnique camera 3\n");
    EXPECT_TRUE(info.warnings.empty());
    EXPECT_EQ(info.ffFolder, "/s/ORVI/ArchivedFiles/x/");
    EXPECT_EQ(info.calFolder, "/s/ORVI/Cal/");
    EXPECT_DOUBLE_EQ(info.version, 2.3);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.cameras, (std::vector<int32_t>{12, 7, 3}));
    // Sorting by time gives seconds 10 (k=1), 20 (k=3), 30 (k=2) and 40 (k=0), so the index is {1,
    // 3, 2, 0}.
    EXPECT_EQ(info.index, (std::vector<int32_t>{1, 3, 2, 0}));
    double name0 = JulianDateTime(2018, 10, 22, 3, 15, 40, 250);
    // Track date = FF name time plus peak frame over frame rate in days. Here that is 4 / 29.97 /
    // 86400, using 29.97 because the written rate was 0.
    EXPECT_NEAR(info.julianDates[0], name0 + 4.0 / 29.97 / 86400.0, 1e-9);

    FTPMeteorFileInfo single;
    ASSERT_TRUE(ReadFTPMeteorHeader(path, single));
    ASSERT_TRUE(ReadFTPMeteorTrack(single));
    const FTPMeteorRecord& r = single.record;
    EXPECT_EQ(r.ffName, "FF_000012_20181022_031540_250_0012544.bin");
    EXPECT_EQ(r.calName, "CAL_000012_20181021_220000_000.txt");
    EXPECT_EQ(r.camera, 12);
    EXPECT_EQ(r.year, 2018);
    EXPECT_EQ(r.second, 40);
    EXPECT_EQ(r.millisecond, 250);
    EXPECT_EQ(r.segments, 2);
    EXPECT_DOUBLE_EQ(r.frameRate, 29.97);
    EXPECT_DOUBLE_EQ(r.frame[1], 4.5);
    EXPECT_DOUBLE_EQ(r.column[1], 12.25);
    EXPECT_DOUBLE_EQ(r.ra[1], 359.99);
    EXPECT_DOUBLE_EQ(r.dec[1], -12.5);
    EXPECT_EQ(r.intensity[1], 80);
    EXPECT_EQ(r.peakFrame, 4);
    EXPECT_NEAR(single.julianDates[0], name0 + 4.0 / 29.97 / 86400.0, 1e-9);
}

// Intensities 5, 9, 9, 2 at frames 10, 11, 11.5 and 12. The first 9 wins, at frame 11.0, giving
// peak 11. The summary rate 0000.00 reads as 29.97.
TEST(FTPdetectinfoRead, PeakFrameIsTheFirstLargestIntensityTruncated) {
    test_support::TempFolder dir;
    std::string text = Header(1) + std::string(55, '-') +
                       "\nFF_000123_20181022_031505_123_0012544.bin\nCAL_x.txt\n"
                       "000123 0001 0004 0000.00 0 0 0 0 0 0\n"
                       "10.0 1 1 0 0 0 0 5\n11.0 1 1 0 0 0 0 9\n11.5 1 1 0 0 0 0 9\n12.0 1 1 0 0 0 0 2\n";
    test_support::WriteAll(dir.File("peak.txt"), text);
    FTPMeteorFileInfo info;
    ASSERT_TRUE(ReadFTPMeteorHeader(dir.File("peak.txt"), info));
    ASSERT_TRUE(ReadFTPMeteorTrack(info));
    EXPECT_EQ(info.record.peakFrame, 11);
    EXPECT_DOUBLE_EQ(info.record.frameRate, 29.97);
    EXPECT_NEAR(info.julianDates[0],
                JulianDateTime(2018, 10, 22, 3, 15, 5, 123) + 11.0 / 29.97 / 86400.0, 1e-9);
    EXPECT_EQ(info.ffFolder, "C:/ORVI/ArchivedFiles/2018_10_22_01_00_00/");
    // The count is 1, so a second track read must fail.
    EXPECT_FALSE(ReadFTPMeteorTrack(info));
}

// The list is pre-filled so the test can show the reader clears it even when it reads nothing.
TEST(FTPdetectinfoRead, CountOfZeroReturnsAtOnce) {
    test_support::TempFolder dir;
    test_support::WriteAll(dir.File("zero.txt"), Header(0) + Track(5, 1, 2, 2));
    FTPMeteorFileInfo info;
    UniqueCameraList list;
    list.count = 9;
    list.cameras = {1, 2};
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadFTPMeteorFile(dir.File("zero.txt"), info, list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.cameras.empty());
    EXPECT_TRUE(info.index.empty());
}

struct DamagedCase {
    const char* name;
    std::string text;
    int32_t tracksRead;                 // by ReadFTPMeteorFile
    std::vector<TrackSeen> tracks;      // track by track: meteor number and segments
    std::string warning;                // expected among the warnings ("" for none)
};

// Test listings show the case's name, not its bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class FTPdetectinfoDamaged : public testing::TestWithParam<DamagedCase> {};

// Each case is read twice, whole and track by track. Both reads sit inside one capture, so the
// console text shown on failure covers both.
TEST_P(FTPdetectinfoDamaged, ReadsWhatIsThereAndSaysWhatIsWrong) {
    const DamagedCase& c = GetParam();
    test_support::TempFolder dir;
    std::string path = dir.File("damaged.txt");
    test_support::WriteAll(path, c.text);

    FTPMeteorFileInfo info;
    UniqueCameraList list;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadFTPMeteorFile(path, info, list), c.tracksRead);
    std::vector<TrackSeen> seen = ReadTrackByTrack(path);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.tracksRead, c.tracksRead);
    // Exactly one Julian date per track read, even when a track is cut short.
    EXPECT_EQ(info.julianDates.size(), static_cast<size_t>(c.tracksRead));
    if (c.warning.empty()) {
        EXPECT_TRUE(info.warnings.empty()) << console;
    } else {
        EXPECT_TRUE(HasWarning(info, c.warning)) << console;
        // A warning on stdout must name the file it concerns.
        EXPECT_NE(console.find(path), std::string::npos) << "warnings name the file";
    }
    ASSERT_EQ(seen.size(), c.tracks.size()) << console;
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].meteor, c.tracks[k].meteor) << "track " << k;
        EXPECT_EQ(seen[k].segments, c.tracks[k].segments) << "track " << k;
    }
}

namespace {

// Changes only the first match and returns the text unchanged if there is none. This limits each
// damage to one line of one track.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each case gives its text, the expected count from ReadFTPMeteorFile, the meteor and segment pair
// per track, and a warning fragment. For example, SixHundredSegments declares 600 segments but
// only 512 are kept. UnscannableSummaryKeepsNoStaleValues expects meteor 0 for track 2 rather than
// track 1's 7. TruncatedBeforeSummary yields a single track.
const std::vector<DamagedCase> kDamaged = {
    {"Sound", Header(2) + Track(1, 1, 3, 3) + Track(2, 2, 5, 5), 2, {{1, 3}, {2, 5}}, ""},
    {"CrLfAndTrailingBlankLines",
     test_support::WithCrLf(Header(2) + Track(1, 1, 3, 3) + Track(2, 2, 5, 5) + "\n\n"), 2,
     {{1, 3}, {2, 5}}, ""},
    {"TruncatedInsideSegments", Header(2) + Track(1, 1, 3, 3) + Track(2, 2, 5, 2), 2,
     {{1, 3}, {2, 2}}, "ends inside track 2 after 2 of its 5 segment lines"},
    {"TruncatedBeforeSummary",
     Header(2) + Track(1, 1, 3, 3) + std::string(55, '-') + "\nFF_000002_20181022_031505_123_0012544.bin\n",
     1, {{1, 3}}, "ends inside track 2, before its CAL name"},
    {"SixHundredSegments", Header(2) + Track(1, 1, 600, 600) + Track(2, 2, 3, 3), 2,
     {{1, 512}, {2, 3}}, "has 600 segments, keeping the first 512"},
    {"FewerTracksThanCount", Header(5) + Track(1, 1, 3, 3) + Track(2, 2, 1, 1), 2,
     {{1, 3}, {2, 1}}, "holds 2 tracks, not the 5 of its Meteor Count"},
    {"MissingCountLine", Header("Meteor Total: 2") + Track(1, 1, 3, 3), 0, {},
     "no Meteor Count line"},
    {"FewerSegmentLinesThanSummary", Header(2) + Track(1, 1, 4, 2) + Track(2, 2, 3, 3), 2,
     {{1, 2}, {2, 3}}, "track 1 in"},
    {"UnscannableSegmentLine",
     Header(2) + Replace(Track(1, 1, 3, 3), "0011.0 0320.50", "garbage here") + Track(2, 2, 3, 3), 2,
     {{1, 2}, {2, 3}}, "does not scan, left out of track 1"},
    {"UnscannableSummaryKeepsNoStaleValues",
     Header(2) + Track(1, 7, 3, 3) + Replace(Track(2, 2, 2, 2), "000002 0002 0002", "???"), 2,
     {{7, 3}, {0, 2}}, "summary line of track 2"},
    {"BlankLinesAmongSegments",
     Header(2) + Replace(Track(1, 1, 3, 3), "0011.0 0320.50", "\n  \r\n0011.0 0320.50") + Track(2, 2, 3, 3),
     2, {{1, 3}, {2, 3}}, ""},
    {"NotANumberFrame",
     Header(2) + Replace(Track(1, 1, 3, 3), "0011.0 0320.50", "nan 0320.50") + Track(2, 2, 3, 3), 2,
     {{1, 2}, {2, 3}}, "has frame nan 0320.50"},
    {"InfiniteFrame",
     Header(2) + Replace(Track(1, 1, 3, 3), "0012.0 0320.50", "-inf 0320.50") + Track(2, 2, 3, 3), 2,
     {{1, 2}, {2, 3}}, "not a frame number; left out of track 1"},
    {"FrameBeyondTheIntRange",
     Header(2) + Track(1, 1, 3, 3) + Replace(Track(2, 2, 3, 3), "0012.0 0320.50", "3e9 0320.50"), 2,
     {{1, 3}, {2, 2}}, "not a frame number; left out of track 2"},
};

}  // namespace

// Test names come from the case's name field, so failures list readable case names.
INSTANTIATE_TEST_SUITE_P(Cases, FTPdetectinfoDamaged, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

// A blank line among a track's segment lines is no segment: the track keeps its last segment and
// the next track keeps its camera and date.
TEST(FTPdetectinfoRead, BlankSegmentLineLeavesTheNextTrackIntact) {
    test_support::TempFolder dir;
    std::string path = dir.File("blank.txt");
    // The blank line comes before the third segment line, yet frame[2] is still expected to be
    // 12.0 with no warning.
    test_support::WriteAll(path, Header(2) + Replace(Track(7, 1, 3, 3), "0012.0 0320.50", "\n0012.0 0320.50") +
                                  Track(8, 2, 3, 3, 9));
    FTPMeteorFileInfo info;
    UniqueCameraList list;
    testing::internal::CaptureStdout();
    // The capture only keeps the progress lines off the test output; they are not checked.
    ASSERT_EQ(ReadFTPMeteorFile(path, info, list), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(list.cameras, (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(info.warnings.empty());
    // The last track read holds camera 8 and its own date.
    EXPECT_EQ(info.record.camera, 8);
    EXPECT_EQ(info.record.year, 2018);
    EXPECT_EQ(info.record.second, 9);
    EXPECT_EQ(info.record.frame[2], 12.0);
    // Both tracks share the same peak frame and rate, so their offsets cancel. The dates differ
    // only by the seconds in the names (9 − 5 = 4 s).
    EXPECT_NEAR(info.julianDates[1] - info.julianDates[0], 4.0 / 86400.0, 1e-6);
}

// Both entry points must exit with code 1 on a missing file.
TEST(FTPdetectinfoReadDeath, UnreadableFileEndsTheProgram) {
    FTPMeteorFileInfo info;
    UniqueCameraList list;
    // Anchored at both ends, so the message must be the whole output: one leading space, a
    // trailing space, then a newline.
    const char* message = "^ Cannot open FTP detection log file /nonexistent/FTPdetectinfo\\.txt for reading \n$";
    // The message is printed to stdout, but EXPECT_EXIT matches stderr. Redirecting descriptor 1
    // onto 2 in the child makes the message visible to the matcher.
    EXPECT_EXIT((::dup2(2, 1), ReadFTPMeteorFile("/nonexistent/FTPdetectinfo.txt", info, list)),
                testing::ExitedWithCode(1), message);
    EXPECT_EXIT((::dup2(2, 1), ReadFTPMeteorHeader("/nonexistent/FTPdetectinfo.txt", info)),
                testing::ExitedWithCode(1), message);
}
