// A capture whose disks fill up: small tmpfs file systems mounted over the archive folders, the
// captured folders or a merged file's folder, in the test program's own mount namespace
// (skipped, exit code 77, where none can be mounted).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/exit_codes.h"
#include "common/detections/subset_merge.h"
#include "lib/capture/session.h"
#include "lib/capture/tests/station_fixture.h"
#include "common/ff/ff_names.h"
#include "common/detections/ftp_detectinfo.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;

namespace fs = std::filesystem;
using test_support::FileLines;
using test_support::ReadAll;

namespace {

const std::vector<int> kCameras{101, 102};


// The FF names of the tracks of detection files, each once.
std::set<std::string> TrackNames(const std::vector<std::string>& files) {
    std::set<std::string> names;
    for (const std::string& file : files) {
        auto lines = FileLines(file);
        for (size_t i = 11; i + 1 < lines.size(); ++i)
            if (lines[i] == std::string(55, '-')) names.insert(lines[i + 1].substr(0, 41));
    }
    return names;
}

std::string Record(const std::string& ff, int segments) {
    std::string text = std::string(55, '-') + "\n" + ff + "\nCAL_000101_20240101_000000_000.txt\n";
    text += capture::Format("000101 0001 %04d 0029.97 005.0 001.0 001.0 003.0 045.0 090.0\n", segments);
    for (int s = 0; s < segments; ++s) text += "0010.0 0100.00 0200.00 000.00 000.00 000.00 000.00 000001\n";
    return text;
}

}  // namespace

// The merged file on a disk that has room for it, or not: it is whole, or it is absent and the
// failure names it and the subset files that keep its tracks. No partial file is left.
TEST(MergeOntoAFullDisk, TheMergedFileIsWholeOrAbsent) {
    test_support::TempFolder temp;
    test_support::SmallDisk disk(temp.Path() / "archive", 512 * 1024);
    ASSERT_TRUE(disk.Mounted());
    const std::string subset = temp.File("FTPdetectinfo_800001_Subset.txt");
    ASSERT_TRUE(CreateFTPMeteorFile(0, subset, "/ff/", "/cal/"));
    ASSERT_TRUE(CloseFTPMeteorFile(0, 0));
    std::ofstream(subset, std::ios::app | std::ios::binary)
        << Record("FF_000101_20240101_220000_000_0000256.bin", 500) + Record("FF_000101_20240101_221000_000_0000512.bin", 500);
    for (int64_t leave : {int64_t{8192}, int64_t{200 * 1024}}) {
        SCOPED_TRACE(leave);
        ASSERT_TRUE(disk.FillLeaving(leave));
        const std::string merged = (disk.Path() / "FTPdetectinfo_000101000101_2024_01_01_22_00_00.txt").string();
        capture::CaptureLog log;
        ASSERT_TRUE(log.Open(temp.File("CaptureStats.log")));
        common::detections::MergeResult result = common::detections::MergeSubsetFiles({subset}, merged, disk.Path().string() + "/", "/cal/", log);
        log.Close();
        const std::string text = ReadAll(temp.File("CaptureStats.log"));
        EXPECT_EQ(result.archiveList.size(), 2u);
        if (leave > 100 * 1024) {
            EXPECT_EQ(result.exitCode, 0) << text;
            EXPECT_EQ(FileLines(merged)[0], "Meteor Count = 000002");
            EXPECT_EQ(FileLines(merged).size(), 11u + 2u * 504u);
        } else {
            EXPECT_EQ(result.exitCode, capture::kExitMergeWrite);
            EXPECT_FALSE(fs::exists(merged));
            EXPECT_NE(text.find(" ===> The merged detection file " + merged + " could not be written\r\n"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(" ===> Its tracks are kept in the subset files FTPdetectinfo_*_Subset.txt of " +
                                disk.Path().string() + "/\r\n"),
                      std::string::npos)
                << text;
        }
        EXPECT_EQ(test_support::EntryNames(disk.Path()), (leave > 100 * 1024 ? std::vector<std::string>{fs::path(merged).filename().string(),
                                                                                        "filler.bin"}
                                                            : std::vector<std::string>{"filler.bin"}));
        fs::remove(disk.Path() / "filler.bin");
        fs::remove(merged);
    }
}

// A night whose archive disk fills: whatever reaches ArchivedFiles under its own name is whole (FF
// files equal to the captured ones, logs as they were when copied, the merged file complete), no
// partial file is left under any name, and every copy that failed is named in the log.
TEST(ArchiveOntoAFullDisk, NoBrokenFileTakesItsNameAndEveryFailureIsNamed) {
    bool anArchiveCopyFailed = false;
    for (int64_t leave : {int64_t{0}, int64_t{20 * 1024}, int64_t{60 * 1024}}) {
        SCOPED_TRACE(leave);
        capture_test::Station station("archive_full_" + std::to_string(leave), kCameras);
        test_support::SmallDisk disk(station.base + "ORVI/ArchivedFiles", 1024 * 1024);
        ASSERT_TRUE(disk.Mounted());
        capture_test::SkyDevice device(kCameras, station.truthLog);
        capture::SessionSettings settings = station.Settings(kCameras);
        // Once the subset files are made, the archive disk keeps only `leave` bytes free.
        settings.onCaptureStart = [&] { ASSERT_TRUE(disk.FillLeaving(leave)); };
        capture::SessionResult result = capture::RunCaptureSession(settings, device);
        const std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
        int notArchived = 0;  // copies that failed, as the checks below find them
        std::vector<std::string> subsets;
        for (const std::string& name : test_support::EntryNames(result.archiveFolder)) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            if (name.find("_Subset.txt") != std::string::npos) subsets.push_back(result.archiveFolder + name);
            if (name.rfind("FF_", 0) == 0) {
                EXPECT_EQ(ReadAll(result.archiveFolder + name), ReadAll(result.capturedFolder + name)) << name;
            }
        }
        // Every FF file the archive step took on is there whole, or its failure is named.
        std::vector<std::string> copied;
        for (const std::string& line : test_support::Lines(log))
            if (line.rfind(" Copying FF_", 0) == 0) copied.push_back(line.substr(9, 41));
        EXPECT_FALSE(copied.empty()) << log;
        for (const std::string& name : copied) {
            if (fs::exists(result.archiveFolder + name)) continue;
            anArchiveCopyFailed = true;
            ++notArchived;
            EXPECT_NE(log.find(" ===> " + name + " not archived: cannot write " + result.archiveFolder + name +
                               ": No space left on device\r\n"),
                      std::string::npos)
                << name << "\n" << log;
        }
        for (const char* copy : {"CaptureStats.log", "CaptureTimesBlock.log", "CaptureTimesF2F.log"}) {
            const std::string archived = result.archiveFolder + copy;
            if (fs::exists(archived)) {
                EXPECT_EQ(ReadAll(result.capturedFolder + copy).rfind(ReadAll(archived), 0), 0u) << copy;
            } else {
                EXPECT_NE(log.find(std::string(" ===> ") + copy + " not archived: "), std::string::npos) << copy;
                ++notArchived;
            }
        }
        // A night whose archive is incomplete does not end as a normal night (a failed merge keeps
        // its own code).
        EXPECT_EQ(result.filesNotArchived, notArchived) << log;
        if (fs::exists(result.mergedFile)) {
            EXPECT_EQ(result.exitCode, notArchived > 0 ? capture::kExitArchiveIncomplete : capture::kExitNormal) << log;
        }
        if (notArchived > 0) {
            EXPECT_NE(log.find(capture::Format("\r\n ===> %d files were not archived\r\n", notArchived)), std::string::npos)
                << log;
        }
        if (fs::exists(result.mergedFile)) {
            auto lines = FileLines(result.mergedFile);
            EXPECT_EQ(lines[0], capture::Format("Meteor Count = %06d", result.tracksMerged));
            EXPECT_EQ(TrackNames({result.mergedFile}), TrackNames(subsets));
        } else {
            EXPECT_EQ(result.exitCode, capture::kExitMergeWrite);
            EXPECT_NE(log.find(" ===> The merged detection file " + result.mergedFile + " could not be written"),
                      std::string::npos);
        }
        if (fs::exists(result.archiveFolder + "CameraTimeOffsets.txt")) {
            EXPECT_EQ(FileLines(result.archiveFolder + "CameraTimeOffsets.txt").size(), 4u);
        }
    }
    EXPECT_TRUE(anArchiveCopyFailed) << "the archive step met the full disk";
}

// The free space that limits the capture is that of the folder the FF files are written to: a
// captured folder on a disk of its own with room for a few files shortens the night, however much
// room the base folder's disk has.
TEST(FreeSpace, IsMeasuredWhereTheFFFilesAreWritten) {
    capture_test::Station station("captured_disk", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    const int64_t perFile = 48 * 64 * 4 + 20;
    test_support::SmallDisk disk(station.base + "ORVI/CapturedFiles", settings.diskReserveBytes + 10 * perFile);
    ASSERT_TRUE(disk.Mounted());
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    const std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find(" Disk space will limit this collection duration to "), std::string::npos) << log;
    EXPECT_NE(log.find(" ===> The capture was shortened for disk space: "), std::string::npos);
    EXPECT_LE(result.filesWritten, 10);
}

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
