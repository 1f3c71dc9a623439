
/*
 * Tests the archive button against a clock fixed at 2018-11-05 12:00 UT. The fixture builds two
 * submission folders 15 and 14 days old, a folder whose name holds no date, three transmitted zips
 * of the older one, and an ini naming the archive root. Scripted answers drive the dialogs. The
 * tests check which folders are zipped and removed, which zips move to the archive, the rewritten
 * ini, and the log and status lines. The destructor restores the real clock for later tests.
 */
#include <filesystem>
#include <set>

#include "pipeline_fixture.h"
#include "base/clock.h"
#include "base/local_time.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

// With 14 days kept, only this folder is archived; kKept stays.
const char kOld[] = "2018_10_21_001001_22_00_00";   // 15 days before 2018-11-05
const char kKept[] = "2018_10_22_001001_22_00_00";  // 14 days before

class ArchiveOld : public PipelineTest {
protected:
    ArchiveOld() : root_(station_.Root() / "archive") {
        // With TZ set to UTC, local time equals UT, so the clock offset and the day counts above
        // hold.
        Set("TZ", "UTC");
        tzset();
        // The clock shows 2018-11-05 12:00 UT.
        os::ConfigureClock(static_cast<double>(os::UnixSecondsFromLocal(2018, 11, 5, 12, 0, 0)) -
                               static_cast<double>(os::UnixMillisecondsUTC() / 1000),
                           1.0);
        fs::create_directories(root_);
        for (const char* d : {kOld, kKept}) {
            const std::string folder = std::string("SubmissionFiles/") + d;
            station_.Write(folder + "/FTP/FTPdetectinfo_x.txt", "detections");
            // The .bin file is written but, as the first test expects, left out of the zip; the
            // other two files go in.
            station_.Write(folder + "/CapturedFiles/2018_10_21_22_00_00/FF_001001_20181021_220000_000_0000000.bin", "ff");
            station_.Write(folder + "/CapturedFiles/2018_10_21_22_00_00/CaptureStats.log", "stats");
        }
        // A folder without a date in its name must be skipped and kept.
        fs::create_directories(station_.Folder() / "SubmissionFiles" / "notes_folder");
        // "_01" and "_02" are expected to move into archived_Transmitted; "_100" is expected to
        // stay.
        for (const char* serial : {"_01", "_02", "_100"}) station_.Write(std::string("Transmitted/") + kOld + serial + ".zip", "z");
        station_.Write("OrviGUI.ini", "ArchivePath_base=" + root_.string() + "\r\nArchivePath_extra=old\r\n");
    }
    // An offset of zero returns the clock to real time, so tests that follow are not shifted.
    ~ArchiveOld() override { os::ConfigureClock(0.0, 1.0); }
    fs::path root_;
};

TEST_F(ArchiveOld, OlderSubmissionsAreZippedRemovedAndTheirZipsMoved) {
    // The log must show both answers, -3 and then 14, before the archive runs.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ArchiveZipClick(); }, "answer -3\nanswer 14\ncancel\nanswer Yes\n"), 0);
    const fs::path zip = root_ / "archived_SubmissionFiles" / (std::string(kOld) + ".zip");
    ASSERT_TRUE(fs::exists(zip)) << Log();
    const std::string d = kOld;
    EXPECT_EQ(ZipEntryNames(zip.string()),
              (std::set<std::string>{d + "/FTP/FTPdetectinfo_x.txt", d + "/CapturedFiles/2018_10_21_22_00_00/CaptureStats.log"}));
    EXPECT_FALSE(fs::exists(station_.Folder() / "SubmissionFiles" / kOld));
    EXPECT_TRUE(fs::exists(station_.Folder() / "SubmissionFiles" / kKept));
    EXPECT_TRUE(fs::exists(station_.Folder() / "SubmissionFiles" / "notes_folder"));
    EXPECT_TRUE(fs::exists(root_ / "archived_Transmitted" / (d + "_01.zip")));
    EXPECT_TRUE(fs::exists(root_ / "archived_Transmitted" / (d + "_02.zip")));
    EXPECT_TRUE(fs::exists(station_.Folder() / "Transmitted" / (d + "_100.zip")));
    // The ArchivePath_extra value is expected to become the root, with the CRLF line ends kept.
    EXPECT_EQ(ReadFile(station_.Folder() / "OrviGUI.ini"),
              "ArchivePath_base=" + root_.string() + "\r\nArchivePath_extra=" + root_.string() + "\r\n");
    ExpectInOrder({"--------------- ArchiveZipClick -----------------", "N_Days : -3", "N_Days : 14",
                   "PathString OrviGUI : ArchivePath_base=" + root_.string(), "ArchiveFolder : " + root_.string(),
                   "Skipped : notes_folder holds no date YYYY_MM_DD"});
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"), "Creating archive ZipFile(s) done : 1 archived");
}

TEST_F(ArchiveOld, AZipThatCannotBeWrittenKeepsTheFolder) {
    // A folder at the zip's own path makes the zip impossible to write.
    fs::create_directories(root_ / "archived_SubmissionFiles" / (std::string(kOld) + ".zip"));
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ArchiveZipClick(); }, "answer 14\ncancel\nanswer No\nanswer OK\n"), 0);
    EXPECT_TRUE(fs::exists(station_.Folder() / "SubmissionFiles" / kOld / "CapturedFiles" / "2018_10_21_22_00_00" /
                           "FF_001001_20181021_220000_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(station_.Folder() / "Transmitted" / (std::string(kOld) + "_01.zip")));
    ExpectInOrder({std::string("Archive of ") + kOld + " failed, the folder is kept"});
}

// Without an "ArchivePath_base=" line the archive goes below the base folder (the station's
// parent), as the folder dialog left it.
TEST_F(ArchiveOld, WithoutAnArchivePathTheBaseFolderIsTheRoot) {
    // This ini has no ArchivePath_base line, so the station's parent becomes the archive root.
    station_.Write("OrviGUI.ini", "MaxDaysToKeep=3\r\n");
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ArchiveZipClick(); }, "answer 14\ncancel\nanswer No\n"), 0);
    EXPECT_TRUE(fs::exists(station_.Root() / "archived_SubmissionFiles" / (std::string(kOld) + ".zip"))) << Log();
    EXPECT_TRUE(fs::exists(station_.Root() / "archived_Transmitted" / (std::string(kOld) + "_01.zip")));
    EXPECT_FALSE(fs::exists(station_.Folder() / "SubmissionFiles" / kOld));
}

}  // namespace
}  // namespace orvigui::testing
