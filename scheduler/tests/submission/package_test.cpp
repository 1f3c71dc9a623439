/*
 * Runs Duskwatch::MoveToSubmission on a SubmissionStation and checks how one night's session is
 * packaged. The tests look at what the FTP folder and its zip in Submitted hold, and where the
 * captured and archived session folders, the log and the detection file move. They also cover when
 * the session is held back and the operator is mailed instead. Each test builds a fresh station,
 * changes only the settings, files or state fields it needs, runs the submission once, and reads
 * back file names, zip entries, the log and Mail.tmp.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/clock.h"
#include "scheduler/tests/submission/submission_station.h"

namespace submission_test {
namespace {

// The night's detection file, an extra FF file that reaches FTP only with
// IncludeExtraBinFiles=true, and the user notes file.
const char kDetectName[] = "FTPdetectinfo_2024_12_10_22_00_00.txt";
const char kExtraFF[] = "FF_000101_20241210_230002_000_0090112.bin";
const char kNotes[] = "User_Notables_000101_2024_12_10_22_00_00.txt";

// What the FTP folder (and so the zip) holds, by what the night found and the settings.
TEST(SubmissionPackage, FtpFolderListing) {
    struct Case {
        const char* name;
        bool detectionFile;
        std::string ini;
        std::vector<std::string> expected;
    };
    // Every row sets ftpupload=false, so nothing is sent and the zip stays in Submitted. Each
    // expected list must match both the FTP folder listing and the zip's entry names.
    const std::vector<Case> cases = {
        {"normal", true, "ftpupload=false\r\n",
         {kCalFile, "CameraTimeOffsets.txt", kDetectName, kNotes}},
        {"no detection file", false, "ftpupload=false\r\n", {kCalFile, "CameraTimeOffsets.txt", kNotes}},
        {"extra FF files", true, "IncludeExtraBinFiles=true\r\nftpupload=false\r\n",
         {kCalFile, "CameraTimeOffsets.txt", kExtraFF, kDetectName, kNotes}},
        {"extra FF files not asked for", true, "IncludeExtraBinFiles=false\r\nftpupload=false\r\n",
         {kCalFile, "CameraTimeOffsets.txt", kDetectName, kNotes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubmissionStation s;
        s.Ini(c.ini);
        // Removing both the file and the state's record of it makes the package go without a
        // detection file.
        if (!c.detectionFile) {
            fs::remove(s.detectInfo);
            s.duskwatch->State().detectInfoFile.clear();
        }
        s.duskwatch->MoveToSubmission();

        EXPECT_EQ(SubmissionStation::Names(s.submission + "/FTP"), c.expected);
        const std::string zip = s.station + "Submitted/" + kSubmission + "_01.zip";
        EXPECT_EQ(EntryNames(ZipEntries(zip)), c.expected);
        // After the run, extraBinList and calLines are both empty.
        EXPECT_TRUE(s.duskwatch->State().extraBinList.empty());
        EXPECT_TRUE(s.duskwatch->State().calLines.empty());
        const std::string log = s.Log();
        // The directory lines come before the session folders move, the zip name before the upload
        // setting is read, and the archive pass last.
        EXPECT_TRUE(InOrder(log, {"Night run before the submission", s.submission, "New directory added OK ",
                                  "New FTP directory added OK ", "New Logs directory added OK ",
                                  "Str_Line : ",
                                  "CapturedFiles moved to Submission OK :" + s.captured,
                                  "ArchivedFiles moved to Submission OK :" + s.archived,
                                  "Zip.fileName : " + zip, "Str_Line : ftpupload=false",
                                  "--------------- ArchiveZipClick -----------------"}));
        // With ftpupload=false, no "File on FTP" line may appear.
        EXPECT_EQ(log.find("File on FTP"), std::string::npos);
        EXPECT_TRUE(s.view.Saw("Test=Creating and populating FTP folder"));
    }
}

// A session folder whose name is not "YYYY_MM_DD_hh_mm_ss" (blanks, say) has no submission
// name: nothing of it is packaged, zipped or sent, it stays where it is, and the operator is
// mailed.
TEST(SubmissionPackage, AFolderNotNamedAsASessionIsNeitherPackagedNorSent) {
    SubmissionStation s;
    // Prefixing "my night " breaks the YYYY_MM_DD_hh_mm_ss form. The night's state is pointed at
    // the renamed folder so MoveToSubmission sees the odd name.
    const std::string odd = std::string("my night ") + kSession;
    const std::string captured = s.station + "CapturedFiles/" + odd;
    fs::rename(s.captured, captured);
    scheduler::NightRun& night = s.duskwatch->State().night;
    night.capturedSession = captured;
    night.archivedSession = s.archived;
    night.sessionName = odd;

    // True is expected even though nothing is packaged; the outcome shows on disk and in the mail.
    EXPECT_TRUE(s.duskwatch->MoveToSubmission());

    EXPECT_FALSE(fs::exists(s.station + "SubmissionFiles"));
    EXPECT_FALSE(fs::exists(s.station + "Submitted"));
    EXPECT_TRUE(fs::exists(captured + "/CameraTimeOffsets.txt"));
    EXPECT_TRUE(fs::exists(s.detectInfo));
    const std::vector<std::string> mail = test_support::Lines(SubmissionStation::Read(s.station + "Mail.tmp"));
    ASSERT_GE(mail.size(), 5u);
    EXPECT_EQ(mail[3], "Orvi 101 Submission not sent");
    EXPECT_EQ(mail[4], "Orvi 101 The session folder \"" + odd +
                           "\" is not named YYYY_MM_DD_hh_mm_ss: it is not submitted and stays in CapturedFiles.");
}

TEST(SubmissionPackage, SessionFoldersLogAndDetectionFileMoveIntoTheSubmission) {
    SubmissionStation s("Logs");  // the station's log folder in another spelling
    s.duskwatch->MoveToSubmission();

    EXPECT_FALSE(fs::exists(s.captured));
    EXPECT_FALSE(fs::exists(s.archived));
    // Every FF file of the session moves, from both cameras plus the extra one, together with
    // CameraTimeOffsets.txt.
    EXPECT_EQ(SubmissionStation::Names(s.submission + "/CapturedFiles/" + kSession),
              (std::vector<std::string>{"CameraTimeOffsets.txt", "FF_000101_20241210_220000_000_0000000.bin",
                                        "FF_000101_20241210_230002_000_0090112.bin",
                                        "FF_000102_20241210_220001_000_0000000.bin"}));
    EXPECT_TRUE(fs::exists(s.submission + "/ArchivedFiles/" + kSession + "/" + kDetectName));
    // The night's log moved into Logs/ and went on there; nothing of it is left behind.
    EXPECT_EQ(SubmissionStation::Names(s.submission + "/Logs"),
              std::vector<std::string>{std::string("DuskwatchGUI_") + kSubmission + ".log"});
    EXPECT_TRUE(SubmissionStation::Names(s.logs).empty());
    EXPECT_TRUE(InOrder(s.Log(), {"Night run before the submission", "New Logs directory added OK ",
                                  "--------------- ArchiveZipClick -----------------"}));

    // The moved detection file names its new folder; the copy sent keeps the night's.
    const std::string moved = SubmissionStation::Read(s.submission + "/ArchivedFiles/" + kSession + "/" + kDetectName);
    // Lines end in \r\n. Everything from "CAL folder" on must match between the moved file and the
    // sent copy, so only the FF folder line differs.
    EXPECT_NE(moved.find("FF  folder = " + s.submission + "/ArchivedFiles/" + kSession + "/\r\n"), std::string::npos)
        << moved;
    EXPECT_EQ(moved.find(s.archived + "/"), std::string::npos);
    const std::string sent = SubmissionStation::Read(s.submission + "/FTP/" + kDetectName);
    EXPECT_NE(sent.find("FF  folder = " + s.archived + "/\r\n"), std::string::npos) << sent;
    EXPECT_EQ(moved.substr(moved.find("CAL folder")), sent.substr(sent.find("CAL folder")));
}

// The capture's tracks are in its subset files alone (their merge failed on a full disk): the
// session is not packaged without them, stays where it is for a later night, and the operator
// is told why.
TEST(SubmissionPackage, TracksOnlyInSubsetFilesKeepTheSessionForALaterNight) {
    SubmissionStation s;
    os::ConfigureClock(0.0, 50.0);  // the mail's pause
    fs::remove(s.detectInfo);
    std::string error;
    // The only detection data left is a subset file with no records beside the session; with the
    // detection file removed and the state's record cleared, the tracks exist in subset files
    // alone.
    ASSERT_TRUE(station_maker::WriteDetectionFile(s.archived + "/FTPdetectinfo_800001_Subset.txt", s.archived + "/",
                                                  s.station + "Cal/",
                                                  std::vector<const common::detections::FTPMeteorRecord*>{}, &error))
        << error;
    s.duskwatch->State().detectInfoFile.clear();
    EXPECT_TRUE(s.duskwatch->MoveToSubmission());
    // The clock goes back to the setting the other tests run with as soon as the submission
    // returns.
    os::ConfigureClock(0.0, 1.0);
    EXPECT_TRUE(fs::exists(s.captured + "/FF_000101_20241210_220000_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(s.archived + "/FTPdetectinfo_800001_Subset.txt"));
    // Nothing of the submission is made: no submission folder and no Submitted folder.
    EXPECT_FALSE(fs::exists(s.submission));
    EXPECT_FALSE(fs::exists(s.station + "Submitted"));
    const std::string job = SubmissionStation::Read(s.station + "Mail.tmp");
    EXPECT_NE(job.find("\r\nOrvi 101 Submission not sent\r\nOrvi 101 The session " + std::string(kSession) +
                       " was not sent: the tracks of its subset files could not be merged into its detection file."),
              std::string::npos)
        << job;
}

// Zips already made for this submission, _01 in Submitted and _02 in Transmitted, push the new
// serial to _03; another night's _01 does not count.
TEST(SubmissionPackage, SerialsCountEarlierZipsOfTheSubmission) {
    SubmissionStation s;
    fs::create_directories(s.station + "Submitted");
    fs::create_directories(s.station + "Transmitted");
    SubmissionStation::Write(s.station + "Submitted/" + kSubmission + "_01.zip", "earlier");
    SubmissionStation::Write(s.station + "Transmitted/" + kSubmission + "_02.zip", "sent");
    SubmissionStation::Write(s.station + "Transmitted/2024_12_09_000101_22_00_00_01.zip", "other night");
    // The session was submitted before: its folder is there and is used again.
    fs::create_directories(s.submission + "/FTP");
    s.duskwatch->MoveToSubmission();
    EXPECT_TRUE(fs::exists(s.station + "Submitted/" + kSubmission + "_03.zip"));
    // The existing submission and FTP folders make their creation log error 17, the errno for an
    // existing path, and the run carries on using them.
    EXPECT_TRUE(InOrder(s.Log(), {"New directory add failed with error : 17", "New FTP directory add failed with error : 17",
                                  "New Logs directory added OK ", "Zip.fileName : "}));
    // The earlier _01 keeps its bytes; the new zip is written under a new serial.
    EXPECT_EQ(SubmissionStation::Read(s.station + "Submitted/" + kSubmission + "_01.zip"), "earlier");
}

TEST(SubmissionPackage, AnEmptyFtpFolderGetsTheNightsNotes) {
    SubmissionStation s;
    fs::remove(s.detectInfo);
    fs::remove(s.captured + "/CameraTimeOffsets.txt");
    fs::remove(s.archived + "/" + kNotes);
    scheduler::SchedulerState& state = s.duskwatch->State();
    state.detectInfoFile.clear();
    state.calLines.clear();
    state.notes = {"22:00:05 : Capturing terminated : Error 0 - Normal completion", "05:10:00 : No detections"};
    // With no detection file, offsets file, user notes or CAL lines left, the zip holds only an
    // Auto_Notables file written from state.notes, each note ending in \r\n.
    s.duskwatch->MoveToSubmission();
    const std::string notes = std::string("Auto_Notables_000101") + kSession + ".txt";
    const auto entries = ZipEntries(s.station + "Submitted/" + kSubmission + "_01.zip");
    ASSERT_EQ(EntryNames(entries), std::vector<std::string>{notes});
    EXPECT_EQ(entries.at(notes),
              "22:00:05 : Capturing terminated : Error 0 - Normal completion\r\n05:10:00 : No detections\r\n");
}

TEST(SubmissionPackage, CalLinesNeverLeadOutOfTheCalFolder) {
    SubmissionStation s;
    SubmissionStation::Write(s.station + "secret.txt", "not for the server");
    // A parent-relative path and an absolute path are refused and logged; the real CAL name with a
    // trailing carriage return is trimmed and copied once.
    s.duskwatch->State().calLines = {"../secret.txt", "/etc/hostname", std::string(kCalFile) + "\r"};
    s.duskwatch->MoveToSubmission();
    const auto names = SubmissionStation::Names(s.submission + "/FTP");
    EXPECT_EQ(std::count(names.begin(), names.end(), "secret.txt"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "hostname"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), kCalFile), 1);
    EXPECT_NE(s.Log().find("CAL line is no CAL file name, not copied : ../secret.txt"), std::string::npos);
}

// The submission folder on another file system: the session folders are copied file by file,
// and only what arrived is removed; a file that cannot be copied stays where it was.
TEST(SubmissionPackage, AcrossFileSystemsOnlyWhatArrivedIsRemoved) {
    SubmissionStation s;
    // The pid keeps the folder apart per process, and the Cleanup guard removes it even when an
    // assertion below returns early.
    const fs::path other = fs::path("/dev/shm") / ("orvi_submission_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(other, ec);
    if (ec || !fs::is_directory(other)) GTEST_SKIP() << "no /dev/shm here";
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{other};
    // SubmissionFiles becomes a link into /dev/shm, so moving the session folders into the
    // submission crosses file systems.
    fs::create_directory_symlink(other, s.station + "SubmissionFiles");
    // A FIFO in the captured session cannot be copied; it must stay behind while the regular files
    // arrive and leave.
    ASSERT_EQ(::mkfifo((s.captured + "/pipe").c_str(), 0600), 0);  // no copy can take it

    s.duskwatch->MoveToSubmission();

    const std::string target = (other / kSubmission / "CapturedFiles" / kSession).string();
    EXPECT_TRUE(fs::exists(target + "/FF_000101_20241210_220000_000_0000000.bin"));
    EXPECT_EQ(SubmissionStation::Read(target + "/FF_000102_20241210_220001_000_0000000.bin"),
              "FF bytes of FF_000102_20241210_220001_000_0000000.bin");
    // Only the pipe is left, so CapturedFiles logs a failed move. ArchivedFiles copied whole, logs
    // OK and is removed.
    EXPECT_EQ(SubmissionStation::Names(s.captured), std::vector<std::string>{"pipe"});
    EXPECT_TRUE(fs::exists((other / kSubmission / "ArchivedFiles" / kSession / kDetectName)));
    EXPECT_FALSE(fs::exists(s.archived));
    const std::string log = s.Log();
    EXPECT_NE(log.find("CapturedFiles move to Submission : " + s.captured + " :  failed "), std::string::npos) << log;
    EXPECT_EQ(log.find("CapturedFiles moved to Submission OK :"), std::string::npos);
    EXPECT_NE(log.find("ArchivedFiles moved to Submission OK :" + s.archived), std::string::npos);
}

}  // namespace
}  // namespace submission_test
