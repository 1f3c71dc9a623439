/*
 * Tests the merge of per-process subset detection files into one merged file, along with the FF
 * name parser it relies on. Record builds the text of one track: a 55-dash separator, the FF and
 * CAL names, a summary line carrying the meteor number and segment count, then one line per
 * segment. Write creates a subset file with the header that CreateFTPMeteorFile writes and appends
 * those records to it. The cases check ordering by FF time and then slot, whole tracks with the
 * 512-segment cap, malformed records and segments being skipped, failures that still produce the
 * archive list, and hundreds of files merged under a low open-file limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "lib/capture/capture_log.h"
#include "lib/capture/exit_codes.h"
#include "common/detections/subset_merge.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/text_lines.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;

namespace fs = std::filesystem;
using test_support::FileLines;

namespace {


// The summary line's frame-rate field is 0000.00, which the merge reads as 29.97; segment s has
// frame 10.0 + s and s in its last column.
std::string Record(const std::string& ff, int meteor, int segments) {
    std::string text = std::string(55, '-') + "\n";
    // The FF name is padded to 38 characters and the CAL name to 27; a longer FF name is written
    // out in full.
    text += capture::Format("%-38s\n%-27s\n", ff.c_str(), "CAL_000101_20240101_000000_000.txt");
    text += capture::Format("000101 %04d %04d 0000.00 005.0 001.0 001.0 003.0 045.0 090.0\n", meteor, segments);
    for (int s = 0; s < segments; ++s)
        text += capture::Format("%06.1f 0100.00 0200.00 000.00 000.00 000.00 000.00 %06d\n", 10.0 + s, s);
    return text;
}

// A subset file as the program creates it, with the detector's records appended.
void Write(const fs::path& path, const std::string& records) {
    // The header with a meteor count of 0, written and closed before the records are appended.
    ASSERT_TRUE(CreateFTPMeteorFile(0, path.string(), "/x/", "/cal/"));
    ASSERT_TRUE(CloseFTPMeteorFile(0, 0));
    // Appended in binary mode, so each record keeps its plain \n line endings.
    std::ofstream(path, std::ios::binary | std::ios::app) << records;
}

// Three FF names: kMiddle is camera 102; kLate carries millisecond 250 and first frame 768, which
// the parser test reads back.
const std::string kEarly = "FF_000101_20240101_220000_000_0000256.bin";
const std::string kMiddle = "FF_000102_20240101_220500_000_0000512.bin";
const std::string kLate = "FF_000101_20240101_221000_250_0000768.bin";

}  // namespace

// Only a bare name of the exact written form parses: trailing spaces, path parts, bad digits,
// month 13, an eight-digit frame number and the old short form all fail.
TEST(FFNames, OnlyBareNamesOfTheWrittenFormPass) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {kEarly, true},
        {"FF_000101_20240101_220000_000_0000256.bin ", false},
        {"../FF_0101_20240101_220000_000_0000256.bin", false},
        {"FF_000101_20240101_220000_000_000/256.bin", false},
        {"FF_00010a_20240101_220000_000_0000256.bin", false},
        {"FF_000101_20241301_220000_000_0000256.bin", false},
        {"FF_000101_20240101_220000_000_00002560.bin", false},
        {"FF123_20101231_235959_999_0000256.bin", false},
    };
    for (const Case& c : cases) EXPECT_EQ(common::ff::ParseFFName(c.name).has_value(), c.ok) << c.name;
    auto f = common::ff::ParseFFName(kLate);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->camera, 101);
    EXPECT_EQ(f->millisecond, 250);
    EXPECT_EQ(f->firstFrame, 768);
    // TrimRight removes both trailing spaces and a trailing CRLF.
    EXPECT_EQ(common::text::TrimRight(kEarly + "   \r\n"), kEarly);
}

TEST(Merge, OrdersBySlotTimeAndCarriesWholeTracks) {
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    // Slot 0: early and late tracks; slot 1: a tie with slot 0's late track and a long track;
    // slot 2: header only.
    Write(dir / "s0.txt", Record(kEarly, 1, 3) + Record(kLate, 1, 2));
    Write(dir / "s1.txt", Record(kMiddle, 1, 600) + Record(kLate, 2, 1));
    Write(dir / "s2.txt", "");
    capture::CaptureLog log;
    common::detections::MergeResult result = common::detections::MergeSubsetFiles(
        {(dir / "s0.txt").string(), (dir / "s1.txt").string(), (dir / "s2.txt").string()},
        (dir / "merged.txt").string(), "/ff/", "/cal/", log);
    // The header-only slot adds nothing and causes no error.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.tracks, 4);
    EXPECT_EQ(result.skippedRecords, 0);
    // kLate appears in two slots but is listed once; the archive list is in time order.
    EXPECT_EQ(result.archiveList, (std::vector<std::string>{kEarly, kMiddle, kLate}));
    auto lines = FileLines(dir / "merged.txt");
    // The 600-segment track keeps the format's 512, as every reader of the file would.
    ASSERT_EQ(lines.size(), 11u + 4u * 4u + 3 + 512 + 2 + 1);
    EXPECT_EQ(lines[0], "Meteor Count = 000004");
    EXPECT_EQ(lines[4], "FF  folder = /ff/");
    EXPECT_EQ(lines[12], kEarly);  // longer than its 38-character field
    // Besides the frame rate, the last two summary fields are written with four integer digits.
    EXPECT_EQ(lines[14], "000101 0001 0003 0029.97 005.0 001.0 001.0 003.0 0045.0 0090.0");  // 0 fps read as 29.97
    // 11 header lines, then the early track's 4 lines and 3 segments, plus one separator: the
    // index of kMiddle's FF name.
    size_t middle = 11 + 4 + 3 + 1;
    EXPECT_EQ(common::text::TrimRight(lines[middle]), kMiddle);
    EXPECT_EQ(lines[middle + 2].substr(0, 16), "000101 0001 0512");
    // Segment 511 has frame 10 + 511 = 521.0; segments after it are dropped.
    EXPECT_EQ(lines[middle + 3 + 511], "0521.0 0100.00 0200.00 000.00 000.00 000.00 000.00 000511");
    // The tie at kLate: slot 0's meteor 1 before slot 1's meteor 2.
    size_t late = middle + 3 + 512 + 1;
    EXPECT_EQ(lines[late + 2].substr(0, 11), "000101 0001");
    EXPECT_EQ(lines[late + 8].substr(0, 11), "000101 0002");
}

// A bad record is skipped whole and the merge goes on; the three bad records are the path-like
// name, the non-numeric frame and the truncated summary.
TEST(Merge, SkipsMalformedRecordsAndGoesOn) {
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    std::string cut = std::string(55, '-') + "\n" + kMiddle + "\nCAL_x.txt\n000102 0001 00";  // summary cut off
    std::string badName = std::string(55, '-') + "\n../../etc/passwd\nCAL_x.txt\n000102 0001 0000 0 0 0 0 0 0 0\n";
    std::string badSegment = Record(kLate, 3, 2);
    // rfind hits the second segment's frame 0011.0, so the kLate record from meteor 3 loses a
    // frame number and is skipped.
    badSegment.replace(badSegment.rfind("0011.0"), 6, "eleven");
    Write(dir / "s0.txt", Record(kEarly, 1, 1) + badName + badSegment + Record(kLate, 4, 1) + cut);
    capture::CaptureLog log;
    ASSERT_TRUE(log.Open((dir / "CaptureStats.log").string()));
    common::detections::MergeResult result =
        common::detections::MergeSubsetFiles({(dir / "s0.txt").string()}, (dir / "merged.txt").string(), "/ff/", "/cal/", log);
    log.Close();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.tracks, 2);
    EXPECT_EQ(result.skippedRecords, 3);
    EXPECT_EQ(result.archiveList, (std::vector<std::string>{kEarly, kLate}));
    // Only kEarly and kLate's meteor 4 remain, so the count is 2.
    EXPECT_EQ(FileLines(dir / "merged.txt")[0], "Meteor Count = 000002");
    std::string logText = test_support::ReadAll(dir / "CaptureStats.log");
    EXPECT_NE(logText.find("Skipping malformed detection record"), std::string::npos);
    // Lines in the capture log end with CRLF.
    EXPECT_NE(logText.find("\r\n"), std::string::npos);
}

// A segment whose frame is no frame number (not a number, infinite, beyond the int range) never
// reaches the merged file: it is left out with a line naming the file and the track.
TEST(Merge, SegmentsWithoutAFrameNumberAreLeftOut) {
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    // Four segments with frames 10.0 to 13.0; the next three lines spoil frames 11, 12 and 13.
    std::string track = Record(kEarly, 5, 4);
    track.replace(track.find("0011.0"), 6, "nan");
    track.replace(track.find("0012.0"), 6, "-inf");
    track.replace(track.find("0013.0"), 6, "4e9");
    Write(dir / "s0.txt", track + Record(kLate, 6, 1));
    capture::CaptureLog log;
    ASSERT_TRUE(log.Open((dir / "CaptureStats.log").string()));
    common::detections::MergeResult result =
        common::detections::MergeSubsetFiles({(dir / "s0.txt").string()}, (dir / "merged.txt").string(), "/ff/", "/cal/", log);
    log.Close();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.tracks, 2);
    auto lines = FileLines(dir / "merged.txt");
    // Each track has 4 lines plus its one remaining segment.
    ASSERT_EQ(lines.size(), 11u + 5u + 5u);
    // The summary's segment count drops from 4 to 1 to match the segments kept.
    EXPECT_EQ(lines[14].substr(0, 16), "000101 0005 0001");
    EXPECT_EQ(lines[15].substr(0, 6), "0010.0");
    std::string logText = test_support::ReadAll(dir / "CaptureStats.log");
    for (const char* frame : {"nan", "-inf", "4e9"})
        EXPECT_NE(logText.find(std::string("frame ") + frame + " 0100.00"), std::string::npos) << frame;
    // The log line names the track number, its FF name and the subset file.
    EXPECT_NE(logText.find("of track 5 (" + kEarly + ") in " + (dir / "s0.txt").string()), std::string::npos);
}

// A failed merge is reported, never passed off as a complete file, and the FF files with
// detections are still listed for the archive.
TEST(Merge, FailuresAreReportedAndTheArchiveListIsStillMade) {
    // Each case still lists kEarly and kLate for archiving, even though the merge fails.
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    Write(dir / "s0.txt", Record(kEarly, 1, 2));
    Write(dir / "s1.txt", Record(kLate, 1, 1));
    std::string s0 = (dir / "s0.txt").string(), s1 = (dir / "s1.txt").string();
    std::string missing = (dir / "missing.txt").string();
    struct Case {
        std::vector<std::string> subsets;
        std::string merged;
        int exitCode;
        std::vector<std::string> archive;
        const char* logged;
    } cases[] = {
        {{s0, missing, s1}, (dir / "m1.txt").string(), capture::kExitMergeOpen, {kEarly, kLate},
         " Cannot open file "},
        {{s0, s1}, (dir / "no" / "m3.txt").string(), capture::kExitMergeWrite, {kEarly, kLate},
         " ===> The merged detection file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merged);
        capture::CaptureLog log;
        ASSERT_TRUE(log.Open((dir / "CaptureStats.log").string()));
        common::detections::MergeResult result = common::detections::MergeSubsetFiles(c.subsets, c.merged, "/ff/", "/cal/", log);
        log.Close();
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.archiveList, c.archive);
        std::string logText = test_support::ReadAll(dir / "CaptureStats.log");
        EXPECT_NE(logText.find(c.logged), std::string::npos) << logText;
        if (c.exitCode == capture::kExitMergeOpen) {
            EXPECT_NE(logText.find(" Cannot open file " + missing + " for reading \r\n"), std::string::npos);
            EXPECT_NE(logText.find(" Thus could not merge detectinfo files \r\n"), std::string::npos);
            EXPECT_EQ(FileLines(c.merged)[0], "Meteor Count = 000002");  // the readable slots are merged
        } else {
            EXPECT_NE(logText.find(" ===> The merged detection file " + c.merged + " could not be written\r\n"),
                      std::string::npos)
                << logText;
            EXPECT_NE(logText.find(" ===> Its tracks are kept in the subset files FTPdetectinfo_*_Subset.txt of /ff/"),
                      std::string::npos);
        }
        // Neither failure leaves the merge's temporary file behind.
        EXPECT_FALSE(fs::exists(common::detections::MergeTemporaryPath(c.merged)));
    }
}

// Hundreds of detection processes: the merge holds no more than a few files open, so a low
// open-file limit does not stop it, and the order (time, then the lower slot) is kept.
TEST(Merge, HundredsOfSubsetFilesMergeWithinALowOpenFileLimit) {
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    // 300 files, far above the open-file limit of 64 set below.
    constexpr int kFiles = 300;
    struct Expected {
        int minute, file, meteor;
    };
    std::vector<Expected> expected;
    std::vector<std::string> subsets;
    for (int f = 0; f < kFiles; ++f) {
        std::string records;
        // Two tracks per file: one in a minute shared with many files, a later one of its own.
        for (int minute : {f % 7, 10 + f % 11}) {
            // Meteor numbers count up across all files, wrapping at 10000 to fit the four-digit
            // field.
            const int meteor = static_cast<int>(expected.size()) % 10000;
            std::string ff = capture::Format("FF_000101_20240101_22%02d00_000_0000256.bin", minute);
            records += Record(ff, meteor, 1);
            expected.push_back({minute, f, meteor});
        }
        subsets.push_back((dir / capture::Format("FTPdetectinfo_%06d_Subset.txt", 800001 + f)).string());
        Write(subsets.back(), records);
    }
    // The order the merge must produce: by minute, then by the lower file (slot), with ties
    // keeping their insertion order.
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        return a.minute != b.minute ? a.minute < b.minute : a.file < b.file;
    });
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    // Only the soft limit is lowered, to 64 files, so it can be raised back afterwards.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    capture::CaptureLog log;
    common::detections::MergeResult result =
        common::detections::MergeSubsetFiles(subsets, (dir / "merged.txt").string(), "/ff/", "/cal/", log);
    // Restored before any check, so a failing assertion does not leave the process with the low
    // limit.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.tracks, 2 * kFiles);
    // 7 + 11 distinct minutes give 18 distinct FF names.
    EXPECT_EQ(result.archiveList.size(), 18u);  // minutes 0..6 and 10..20
    std::vector<std::string> lines = FileLines(dir / "merged.txt");
    // Each single-segment track takes 5 lines.
    ASSERT_EQ(lines.size(), 11u + 5u * expected.size());
    EXPECT_EQ(lines[0], capture::Format("Meteor Count = %06d", 2 * kFiles));
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        // Characters 21..24 of the FF name are the minute and the seconds, as in 0500.
        EXPECT_EQ(lines[11 + 5 * k + 1].substr(21, 4), capture::Format("%02d00", expected[k].minute));
        // The summary line begins with the camera and the meteor number, which identify the file
        // the track came from.
        EXPECT_EQ(lines[11 + 5 * k + 3].substr(0, 11), capture::Format("000101 %04d", expected[k].meteor));
    }
}
