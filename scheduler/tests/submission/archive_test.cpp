/*
 * Drives Duskwatch::ArchiveZipClick on a station whose time zone and clock are pinned to
 * 2018-10-25 10:00, and checks which submission folders are zipped into the archive root and which
 * stay. The fixture builds folders holding a captured session, an FTP folder and uploaded zips,
 * and writes the OrviGUI.ini settings each test needs. It answers creation-time queries from its
 * created map. Results are read back from the file system, from the log set through
 * station::SetLogFileName and from the events RecordingView collected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/clock.h"
#include "platform/zip/zip_archive.h"
#include "scheduler/date_time.h"
#include "scheduler/tests/submission/submission_station.h"

namespace submission_test {
namespace {

// A station on 2018-10-25 at 10:00 local time, with its submission folders, their uploaded
// zips and an archive root, and the folders' creation times as the test sets them.
class SchedulerArchive : public ::testing::Test {
protected:
    // The zone is set before the local date is turned into Unix time, so 10:00 means Amsterdam
    // time on any machine.
    void SetUp() override {
        ::setenv("TZ", "Europe/Amsterdam", 1);
        ::tzset();
        const long double at = scheduler::UnixFromLocal(2018, 10, 25, 10, 0, 0);
        // The offset handed over is the gap between the wanted moment and the clock's current
        // reading plus the offset already set, so NowUnixSeconds then reports the fixed date.
        os::ConfigureClock(static_cast<double>(at - scheduler::NowUnixSeconds()) + os::CurrentClockOffsetSeconds(),
                           1.0);
        // now counts in days, as now - 10.0L and now - days show; created entries are measured
        // back from it.
        now = scheduler::LocalDateTimeFromUnix(scheduler::NowUnixSeconds());
        station = root.Folder() + "ORVI/";
        archive = root.Folder() + "archive";
        fs::create_directories(station + "logs");
        fs::create_directories(station + "Transmitted");
        fs::create_directories(archive);
        station::SetLogFileName(station + "logs/DuskwatchGUI_test.log");
        duskwatch = std::make_unique<scheduler::Duskwatch>(view);
        duskwatch->State().stationFolder = station;
        // A creation time is looked up by the folder's last path part; a folder not in created
        // reads as made ten days ago, so only listed folders can look young.
        duskwatch->SetCreationTimeProvider([this](const std::string& path) {
            auto it = created.find(fs::path(path).filename().string());
            return it == created.end() ? now - 10.0L : it->second;
        });
    }
    // The log name is cleared and the clock offset put back to zero so later tests see real time.
    void TearDown() override {
        station::SetLogFileName("");
        os::ConfigureClock(0.0, 1.0);
    }

    void Ini(const std::string& text) { SubmissionStation::Write(station + "OrviGUI.ini", text); }
    // A submission folder with a captured session (FF files and others), an FTP folder and
    // uploaded zips with two- and three-digit serials.
    void Folder(const std::string& name) {
        const std::string folder = station + "SubmissionFiles/" + name;
        // A 26-character name such as 2018_10_20_000101_22_00_00 gives session
        // 2018_10_20_22_00_00: the first ten characters, then everything from index 17, which
        // skips the camera number. Any other name gets a session folder called none.
        const std::string session = name.size() == 26 ? name.substr(0, 10) + name.substr(17) : "none";
        fs::create_directories(folder + "/CapturedFiles/" + session);
        fs::create_directories(folder + "/FTP");
        SubmissionStation::Write(folder + "/CapturedFiles/" + session + "/FF_000101_x.bin", "ff");
        SubmissionStation::Write(folder + "/CapturedFiles/" + session + "/FF_000101_y.bad", "bad ff");
        SubmissionStation::Write(folder + "/CapturedFiles/" + session + "/CameraTimeOffsets.txt", "offsets");
        SubmissionStation::Write(folder + "/FTP/notes.txt", "notes of " + name);
        // The _100 zip has a three-digit serial; Archived expects it to stay in Transmitted while
        // _01 and _02 move.
        for (const char* serial : {"_01.zip", "_02.zip", "_100.zip"})
            SubmissionStation::Write(station + "Transmitted/" + name + serial, "sent");
    }
    bool Kept(const std::string& name) const { return fs::exists(station + "SubmissionFiles/" + name); }
    // Archived means the folder is gone, its zip exists under archived_SubmissionFiles, and its
    // _01 and _02 uploads are under archived_Transmitted.
    bool Archived(const std::string& name) const {
        return !Kept(name) && fs::exists(archive + "/archived_SubmissionFiles/" + name + ".zip") &&
               fs::exists(archive + "/archived_Transmitted/" + name + "_01.zip") &&
               fs::exists(archive + "/archived_Transmitted/" + name + "_02.zip") &&
               fs::exists(station + "Transmitted/" + name + "_100.zip");
    }
    std::string Log() const { return SubmissionStation::Read(station + "logs/DuskwatchGUI_test.log"); }
    // An archive made on an earlier day, holding one entry.
    ::testing::AssertionResult EarlierArchive(const std::string& zip, const std::string& entry, const std::string& bytes,
                                              int level) {
        // Writes bytes to old.txt under the root and stores it in a new zip at the given path
        // under entry, at the given compression level.
        fs::create_directories(archive + "/archived_SubmissionFiles");
        SubmissionStation::Write(root.Folder() + "old.txt", bytes);
        zipfile::ZipWriter earlier;
        earlier.SetCompressionLevel(level);
        std::string why;
        // Each call runs only if the one before it succeeded, so why holds the message of the
        // first failure.
        if (earlier.Create(zip, &why) && earlier.AddFile(root.Folder() + "old.txt", entry, &why) && earlier.Save(&why))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why;
    }

    test_support::TempFolder root;
    std::string station, archive;
    long double now = 0;
    std::map<std::string, long double> created;
    RecordingView view;
    std::unique_ptr<scheduler::Duskwatch> duskwatch;
};

// Each row starts from empty SubmissionFiles and archive folders and fresh creation times, then
// runs one archive pass. With three days kept on the 25th, the 21st is four days back and goes,
// while the 22nd stays. With zero days, folders from the 24th go only once made over a day ago:
// 1.5 days goes and 0.2 stays. A folder not named as a full session takes the date of the folder
// listed before it; listed first, it has none and counts as old.
TEST_F(SchedulerArchive, AgeTableOnAFixedDate) {
    struct Case {
        const char* name;
        int maxDays;
        std::vector<std::string> folders;
        std::map<std::string, long double> createdDaysAgo;
        std::vector<std::string> archived, kept;
    };
    const std::vector<Case> cases = {
        {"four days old is over three, three is not", 3,
         {"2018_10_21_000101_22_00_00", "2018_10_22_000101_22_00_00"}, {},
         {"2018_10_21_000101_22_00_00"}, {"2018_10_22_000101_22_00_00"}},
        {"yesterday with no days to keep waits a day after it was made", 0,
         {"2018_10_24_000101_22_00_00", "2018_10_24_000102_23_00_00"},
         {{"2018_10_24_000101_22_00_00", 0.2L}, {"2018_10_24_000102_23_00_00", 1.5L}},
         {"2018_10_24_000102_23_00_00"}, {"2018_10_24_000101_22_00_00"}},
        {"an undated folder listed first is old", 30, {"0_misc", "2018_10_21_000101_22_00_00"}, {},
         {"0_misc"}, {"2018_10_21_000101_22_00_00"}},
        {"an undated folder takes the previous date", 3, {"2018_10_24_000101_22_00_00", "2018_10_24_x"}, {},
         {}, {"2018_10_24_000101_22_00_00", "2018_10_24_x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(station + "SubmissionFiles");
        fs::remove_all(archive + "/archived_SubmissionFiles");
        created.clear();
        for (const auto& [name, days] : c.createdDaysAgo) created[name] = now - days;
        for (const std::string& name : c.folders) Folder(name);
        Ini("MaxDaysToKeep=" + std::to_string(c.maxDays) + "\r\nArchivePath_base=" + archive + "\r\n");
        duskwatch->ArchiveZipClick();
        for (const std::string& name : c.archived) EXPECT_TRUE(Archived(name)) << name;
        for (const std::string& name : c.kept) EXPECT_TRUE(Kept(name)) << name;
        // In order, the log must show the section header, the MaxDaysToKeep line, its parsed day
        // count, the ArchivePath_base line, and the archive folder written twice.
        EXPECT_TRUE(InOrder(Log(), {"--------------- ArchiveZipClick -----------------",
                                    "Str_Line : MaxDaysToKeep=" + std::to_string(c.maxDays),
                                    "N_Days : " + std::to_string(c.maxDays), "Str_Line : ArchivePath_base=",
                                    "ArchiveFolder : " + archive, "ArchiveFolder : " + archive, "Str_Line : "}));
    }
}

TEST_F(SchedulerArchive, ZipHoldsTheFolderUnderItsNameAddsToAnExistingOneAndDropsFFFiles) {
    const std::string name = "2018_10_20_000101_22_00_00";
    Folder(name);
    fs::create_directories(archive + "/archived_SubmissionFiles");
    const std::string zip = archive + "/archived_SubmissionFiles/" + name + ".zip";
    // A zip from an earlier run already holds name/old.txt; the pass must add to it rather than
    // replace it.
    ASSERT_TRUE(EarlierArchive(zip, name + "/old.txt", "archived before", zipfile::kDefaultLevel));
    // Text after a second equals sign does not spoil the day count: the folder, dated five days
    // back, is still archived.
    Ini("MaxDaysToKeep=3=ignored\r\nArchivePath_base=" + archive + "\r\nDeleteBinFiles=delete\r\n");
    duskwatch->ArchiveZipClick();

    ASSERT_TRUE(Archived(name));
    const auto entries = ZipEntries(zip);
    const std::string session = "2018_10_20_22_00_00";
    // Both FF files, the .bin and the .bad, are left out of the zip. The offsets file, the FTP
    // notes and the earlier old.txt remain.
    EXPECT_EQ(EntryNames(entries),
              (std::vector<std::string>{name + "/CapturedFiles/" + session + "/CameraTimeOffsets.txt",
                                        name + "/FTP/notes.txt", name + "/old.txt"}));
    EXPECT_EQ(entries.at(name + "/FTP/notes.txt"), "notes of " + name);
    // The view must see the status texts first, then Label3 and the progress bar shown while
    // compressing, a Testing step on the same zip, and finally both hidden.
    EXPECT_TRUE(InOrder(Join(view.events),
                        {"Test=Creating Archive", "Test=Removing Captured BIN files", "Test=Creating ZipFile",
                         "Label3=Compressing " + zip, "Label3 shown", "AbProgressBar1 shown", "Label3=Testing " + zip,
                         "Label3 hidden", "AbProgressBar1 hidden"}));
    // DeleteBinFiles=delete makes the pass log a deletion of *.bin in the session folder.
    EXPECT_TRUE(InOrder(Log(), {"Str_Line : DeleteBinFiles=delete", "-----DeleteFilesMatchingPattern----",
                                station + "SubmissionFiles/" + name + "/CapturedFiles/" + session + "/*.bin"}));
}

TEST_F(SchedulerArchive, AZipFailingItsTestKeepsTheFolderAndItsZips) {
    const std::string name = "2018_10_20_000101_22_00_00";
    Folder(name);
    fs::create_directories(archive + "/archived_SubmissionFiles");
    const std::string zip = archive + "/archived_SubmissionFiles/" + name + ".zip";
    {
        // An earlier archive whose one entry is damaged: stored, then a byte of it flipped.
        ASSERT_TRUE(EarlierArchive(zip, name + "/old.txt", std::string(4000, 'o'), 0));
        std::string bytes = SubmissionStation::Read(zip);
        // Stored at level 0, the 4000 'o' bytes lie plainly in the zip. Flipping one in the middle
        // of a run of 100 spoils the entry's data but not the zip's layout, so only the pass's
        // test step can catch it.
        const size_t at = bytes.find(std::string(100, 'o'));
        ASSERT_NE(at, std::string::npos);
        bytes[at + 50] = 'X';
        SubmissionStation::Write(zip, bytes);
    }
    Ini("MaxDaysToKeep=3\r\nArchivePath_base=" + archive + "\r\n");
    duskwatch->ArchiveZipClick();

    // After the failed test nothing moves: the folder and its FF file stay, the _01 upload stays
    // in Transmitted, and the log names the kept folder.
    EXPECT_TRUE(Kept(name));
    EXPECT_TRUE(fs::exists(station + "SubmissionFiles/" + name + "/CapturedFiles/2018_10_20_22_00_00/FF_000101_x.bin"));
    EXPECT_TRUE(fs::exists(station + "Transmitted/" + name + "_01.zip"));
    EXPECT_FALSE(fs::exists(archive + "/archived_Transmitted/" + name + "_01.zip"));
    EXPECT_NE(Log().find("Archive zip failed, " + station + "SubmissionFiles/" + name + " kept : "), std::string::npos)
        << Log();
}

// Each case lacks or spoils one setting: no day count, a day count that is not a number, no
// archive root, or a root that does not exist.
TEST_F(SchedulerArchive, MissingKeysOrRootSkipTheArchive) {
    const std::string name = "2018_10_20_000101_22_00_00";
    Folder(name);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no MaxDaysToKeep=", "ArchivePath_base=" + archive + "\r\n"},
        {"days not a number", "MaxDaysToKeep=three\r\nArchivePath_base=" + archive + "\r\n"},
        {"no ArchivePath_base=", "MaxDaysToKeep=3\r\n"},
        {"no archive root", "MaxDaysToKeep=3\r\nArchivePath_base=" + root.Folder() + "nowhere\r\n"},
    };
    for (const auto& [label, ini] : cases) {
        SCOPED_TRACE(label);
        // Removing the log first makes the single "Archive skipped" line a count for this case
        // alone.
        fs::remove(station + "logs/DuskwatchGUI_test.log");
        Ini(ini);
        duskwatch->ArchiveZipClick();
        EXPECT_TRUE(Kept(name));
        // A skipped pass must make neither archived_SubmissionFiles nor the missing root.
        EXPECT_FALSE(fs::exists(archive + "/archived_SubmissionFiles"));
        EXPECT_FALSE(fs::exists(root.Folder() + "nowhere"));
        const std::string log = Log();
        EXPECT_EQ(test_support::CountOf(log, "Archive skipped : "), 1) << log;
    }
}

}  // namespace
}  // namespace submission_test
