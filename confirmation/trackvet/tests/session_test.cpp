// trackvet's session: folders, names, the empty night, notes, snapshots, and nothing accepted
// lost when the run is cut short.
#include <gtest/gtest.h>

#include <csignal>

#include "common/ff/ff_file.h"
#include "confirmation/trackvet/session_paths.h"
#include "confirmation/trackvet/tests/night_fixture.h"
#include "tests/support/station/station_files.h"
#include "platform/kit/image.h"
#include "base/process.h"

using common::detections::FTPMeteorRecord;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;
using nightfixture::Records;

namespace {

// Name the confirmed output is read under. By the OutputNamesFor rules checked below, the
// confirmed file keeps the detection file's bare name, and the rejected and notes files swap its
// "FTPdetectinfo" for "FTPrejectinfo" and "User_Notables".
const char* const kDetections = "FTPdetectinfo_0101_2026_12_14.txt";

// A night of `count` plain tracks, one per FF file (10 s apart), each with CAL.
std::vector<FTPMeteorRecord> PlainNight(Night& night, int count, bool writeCalendar = true) {
    // The ra and dec that WriteCalendar returns are not needed here and are dropped. A caller
    // passes false only when it has set up the calendar itself.
    if (writeCalendar) {
        double ra, dec;
        night.WriteCalendar(ra, dec);
    }
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    for (int k = 0; k < count; ++k) {
        // Track k starts 10*k seconds into the night, so with count 3 the offsets are 0, 10 and 20
        // s. Each track gets its own FF name, and each FF file is written holding only that one
        // track.
        tracks.push_back(night.PlainTrack(101, 10 * k, cal, 6));
        night.WriteFF(tracks.back().ffName, 101, {tracks.back()});
    }
    return tracks;
}

// One "key ENTER" per track, which accepts the track on screen, then the tail. Script(2) gives
// "key ENTER\nkey ENTER\nwait 100\n". The default tail waits a little before the script ends.
std::string Script(int enters, const std::string& tail = "wait 100\n") {
    std::string s;
    for (int k = 0; k < enters; ++k) s += "key ENTER\n";
    return s + tail;
}

}  // namespace

TEST(TrackvetSession, BaseFolderAndSessionNameRules) {
    // The base folder is the part before "ArchivedFiles" or "CapturedFiles". For a submission it
    // stops at the submission folder, not at the station.
    EXPECT_EQ(trackvet::BaseFolder("/s/ORVI/ArchivedFiles/2026_12_14_01_00_00/"), "/s/ORVI/");
    EXPECT_EQ(trackvet::BaseFolder("/s/ORVI/CapturedFiles/2026_12_14_01_00_00/"), "/s/ORVI/");
    EXPECT_EQ(trackvet::BaseFolder("/s/ORVI/SubmissionFiles/sub/ArchivedFiles/x/"),
              "/s/ORVI/SubmissionFiles/sub/");
    // An 'A' after "ArchivedFiles" (here in the session name) fails that test; CapturedFiles is
    // not there either.
    EXPECT_FALSE(trackvet::BaseFolder("/s/ORVI/ArchivedFiles/Aurora/"));
    // With neither folder name in the path there is no base, and a run on such a night ends with
    // code 1, as a later test shows.
    EXPECT_FALSE(trackvet::BaseFolder("/s/ORVI/Elsewhere/2026/"));
    // The session name is the last path component, whether or not the path ends in a slash.
    EXPECT_EQ(trackvet::SessionName("/a/b/2026_12_14_01_00_00/"), "2026_12_14_01_00_00");
    EXPECT_EQ(trackvet::SessionName("/a/b/short"), "short");
    // A last component of "..", "." or nothing (the root) gives no session name.
    EXPECT_FALSE(trackvet::SessionName("/a/b/../"));
    EXPECT_FALSE(trackvet::SessionName("/a/b/./"));
    EXPECT_FALSE(trackvet::SessionName("/"));
    // The three output names are derived from the input's file name alone; the folder part "/x/y/"
    // is dropped.
    const auto names = trackvet::OutputNamesFor("/x/y/FTPdetectinfo_0101_2026.txt");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->confirmed, "FTPdetectinfo_0101_2026.txt");
    EXPECT_EQ(names->rejected, "FTPrejectinfo_0101_2026.txt");
    EXPECT_EQ(names->notes, "User_Notables_0101_2026.txt");
    // A "Subset_" prefix is not carried into the confirmed name.
    EXPECT_EQ(trackvet::OutputNamesFor("/x/Subset_FTPdetectinfo_1.txt")->confirmed,
              "FTPdetectinfo_1.txt");
    // A name without "FTPdetectinfo" gives no output names; a run on one ends with code 1.
    EXPECT_FALSE(trackvet::OutputNamesFor("/x/detections.txt"));
}

// A night with no tracks still runs to completion. Every output file and folder is made, with zero
// counts and empty bodies.
TEST(TrackvetSession, CountZeroWritesHeadersAndTrailerOpensNoWindow) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    // LASTSETTINGS.txt in the FF folder is expected to reach the confirmed folder byte for byte,
    // CRLF included.
    nightfixture::WriteFile(night.FFFolder() + "LASTSETTINGS.txt", "settings\r\n");
    const std::string detections = night.WriteDetections({});
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The run's console text is checked for the zero-track message and the final "Done" line.
    EXPECT_NE(run.output.find(" Reading 0 tracks from the FTPdetectinfo file"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);
    for (const char* name : {"FTPdetectinfo_0101_2026_12_14.txt", "FTPrejectinfo_0101_2026_12_14.txt"}) {
        const std::string text = ReadFile(night.Confirmed() + name);
        EXPECT_EQ(nightfixture::CountLine(text), "Meteor Count = 000000") << name;
        EXPECT_TRUE(Records(text).empty());
    }
    EXPECT_EQ(ReadFile(night.Confirmed() + "User_Notables_0101_2026_12_14.txt"), "");
    EXPECT_EQ(ReadFile(night.Confirmed() + "LASTSETTINGS.txt"), "settings\r\n");
    EXPECT_TRUE(fs::is_directory(night.Confirmed() + "JPEGs"));
    EXPECT_TRUE(fs::is_directory(night.Confirmed() + "Movies"));
    // RadiantAssoc.txt is expected to open with the confirmed folder's path and two 90-dash rules,
    // then a table with the "Unknown" row at 0.
    const std::string rule(90, '-');
    EXPECT_EQ(ReadFile(night.Confirmed() + "RadiantAssoc.txt"),
              night.Confirmed() + "\r\n" + rule + "\r\n" + rule +
                  "\r\nShower   Count\r\n-------  -----\r\nUnknown      0\r\n");
    EXPECT_TRUE(fs::is_empty(night.Root() + "windows"));  // no window was made
}

TEST(TrackvetSession, SessionFoldersBelowEachBase) {
    // Each parent folder of a night, paired with where its ConfirmedFiles is expected relative to
    // the test root. A submission keeps its own ConfirmedFiles, beside its ArchivedFiles.
    const struct {
        const char* parent;
        const char* confirmedBelow;
    } cases[] = {
        {"ArchivedFiles", "ORVI/ConfirmedFiles/"},
        {"CapturedFiles", "ORVI/ConfirmedFiles/"},
        {"SubmissionFiles/2026_12_14_sub/ArchivedFiles", "ORVI/SubmissionFiles/2026_12_14_sub/ConfirmedFiles/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        Night night(c.parent);
        // One accepted track per case, so the confirmed detection file must hold exactly one
        // record.
        std::vector<FTPMeteorRecord> tracks = PlainNight(night, 1);
        const std::string detections = night.WriteDetections(tracks);
        const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(1));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The session folder name is the fixture's default night name, placed under the case's
        // ConfirmedFiles.
        const std::string confirmed = night.Root() + c.confirmedBelow + "2026_12_14_01_00_00/";
        EXPECT_EQ(Records(ReadFile(confirmed + kDetections)).size(), 1u);
    }
}

// A night packaged into its submission folder: its detection file still names the FF folder
// where the night was before it moved. The review reads the FF files beside the detection file
// and writes its results into the submission's own ConfirmedFiles; nothing is made where the
// night no longer is.
const char* const kSubmission = "SubmissionFiles/2026_12_14_000101_01_00_00/";
const char* const kSession = "2026_12_14_01_00_00";

TEST(TrackvetSession, APackagedNightIsConfirmedBesideItsDetectionFile) {
    // Run once with two tracks and once with none. The console message differs: with tracks, the
    // old folder "holds none of its FF files"; with none, it "is not there any more".
    for (const int count : {2, 0}) {
        SCOPED_TRACE(count);
        Night night(std::string(kSubmission) + "ArchivedFiles", kSession);
        std::vector<FTPMeteorRecord> tracks = PlainNight(night, count);
        nightfixture::WriteFile(night.FFFolder() + "LASTSETTINGS.txt", "settings\r\n");
        // The folder the detection file names. It is never created, so the program must fall back
        // to the FF files beside the detection file.
        const std::string before = night.Station() + "ArchivedFiles/" + kSession + "/";
        night.WriteDetections(tracks, kDetections, before);
        // As an operator types it: relative to the working folder.
        const std::string relative =
            std::string("ORVI/") + kSubmission + "ArchivedFiles/" + kSession + "/" + kDetections;
        // Script(count) accepts every track. With count 0 the script is only the wait.
        const nightfixture::RunResult run = night.Run("trackvet", {relative}, Script(count));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(count > 0 ? "holds none of its FF files" : "is not there any more"), std::string::npos)
            << run.output;
        const std::string confirmed = night.Station() + kSubmission + "ConfirmedFiles/" + kSession + "/";
        // For count 2 the expected line is "Meteor Count = 000002". The single-digit padding works
        // only because count stays below 10.
        EXPECT_EQ(nightfixture::CountLine(ReadFile(confirmed + kDetections)),
                  "Meteor Count = 00000" + std::to_string(count))
            << run.output;
        for (const FTPMeteorRecord& t : tracks) EXPECT_TRUE(fs::exists(confirmed + t.ffName)) << t.ffName;
        EXPECT_TRUE(fs::exists(confirmed + "LASTSETTINGS.txt"));
        // The JPEGs folder holds snapshots only when some track was accepted, so it is empty
        // exactly when count is 0.
        EXPECT_EQ(fs::is_empty(confirmed + "JPEGs"), count == 0);
        // No ConfirmedFiles or ArchivedFiles may appear at the station's top level, the place the
        // detection file still points to.
        EXPECT_FALSE(fs::exists(night.Station() + "ConfirmedFiles"));
        EXPECT_FALSE(fs::exists(night.Station() + "ArchivedFiles"));
    }
}

// The detection file points to a folder that does not exist, and the FF file is absent beside it
// too.
TEST(TrackvetSession, ANightWhoseFFFilesAreNowhereEndsWithCode1AndMakesNoFolder) {
    Night night(std::string(kSubmission) + "ArchivedFiles", kSession);
    const std::string cal = night.WriteCal(101);
    const std::vector<FTPMeteorRecord> tracks = {night.PlainTrack(101, 0, cal, 6)};  // its FF file is not written
    const std::string before = night.Station() + "ArchivedFiles/" + kSession + "/";
    const std::string detections = night.WriteDetections(tracks, kDetections, before);
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(1));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The error names both places searched: the folder in the detection file and the folder the
    // detection file is in.
    EXPECT_NE(run.output.find(" ERROR: none of the FF files of " + detections + " is in its FF folder " + before +
                              ", nor beside it in " + night.FFFolder()),
              std::string::npos)
        << run.output;
    // The run ends before making any output folder, whether under the submission or at the station
    // level.
    EXPECT_FALSE(fs::exists(night.Station() + kSubmission + "ConfirmedFiles"));
    EXPECT_FALSE(fs::exists(night.Station() + "ConfirmedFiles"));
    EXPECT_FALSE(fs::exists(night.Station() + "ArchivedFiles"));
}

TEST(TrackvetSession, NoBaseFolderOrBadNamesEndAtOnceWithCode1) {
    {
        // A night whose parent is neither ArchivedFiles nor CapturedFiles has no base folder.
        Night night("Elsewhere");
        const std::string detections = night.WriteDetections({});
        const nightfixture::RunResult run = night.Run("trackvet", {detections}, "");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(" Could not extract the pathname from " + night.FFFolder()),
                  std::string::npos);
        EXPECT_NE(run.output.find(" Program was looking for ArchivedFiles or CapturedFiles string"),
                  std::string::npos);
    }
    {
        Night night;
        // An input name without "FTPdetectinfo" has no output names, and the run stops with code
        // 1.
        const std::string detections = night.WriteDetections({}, "detections.txt");
        const nightfixture::RunResult run = night.Run("trackvet", {detections}, "");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("does not hold \"FTPdetectinfo\""), std::string::npos) << run.output;
    }
    {
        // The detection file already in the confirmed folder: it would be its own output.
        Night night;
        // The input is placed where its own confirmed output would be written. Opening that output
        // would empty the input before it is read.
        fs::create_directories(night.Confirmed());
        const std::string detections = night.WriteDetections({});
        fs::copy_file(detections, night.Confirmed() + kDetections);
        const std::string before = ReadFile(night.Confirmed() + kDetections);
        const nightfixture::RunResult run = night.Run("trackvet", {night.Confirmed() + kDetections}, "");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("would be truncated while read"), std::string::npos) << run.output;
        // The refused run must leave the file exactly as it was.
        EXPECT_EQ(ReadFile(night.Confirmed() + kDetections), before);
    }
    {
        Night night;
        // A detection file that does not exist is reported by its full path, and the run ends with
        // code 1.
        const nightfixture::RunResult run = night.Run("trackvet", {night.Root() + "none.txt"}, "");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(" Cannot open FTP detection log file " + night.Root() +
                                  "none.txt for reading"),
                  std::string::npos);
    }
}

TEST(TrackvetSession, FolderNamesAreTakenLiterallyNothingRuns) {
    // A session name full of shell syntax: quotes, $(...), backticks and &. If any step passed the
    // folder name through a shell, the touch commands would create "pwned" files.
    const std::string odd = "odd \"quote\" $(touch pwned); `touch pwned2` & x";
    Night night("ArchivedFiles", odd);
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 1);
    // ReprocessParameters.txt is expected to be copied into the confirmed folder like
    // LASTSETTINGS.txt.
    nightfixture::WriteFile(night.FFFolder() + "ReprocessParameters.txt", "r\r\n");
    const std::string detections = night.WriteDetections(tracks);
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(1));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string confirmed = night.Station() + "ConfirmedFiles/" + odd + "/";
    EXPECT_EQ(Records(ReadFile(confirmed + kDetections)).size(), 1u);
    EXPECT_TRUE(fs::exists(confirmed + tracks[0].ffName));
    EXPECT_TRUE(fs::exists(confirmed + "ReprocessParameters.txt"));
    // The traces are looked for both in the test root and in the working folder, since a shell
    // could have run in either.
    for (const char* trace : {"pwned", "pwned2"}) {
        EXPECT_FALSE(fs::exists(night.Root() + trace));
        EXPECT_FALSE(fs::exists(fs::current_path() / trace));
    }
}

TEST(TrackvetSession, NotesWithTextAndEmptyComments) {
    Night night;
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 2);
    const std::string detections = night.WriteDetections(tracks);
    // "W" with a text answer and then a lower-case "w" with an empty answer both add a note. Each
    // is followed by ENTER, which accepts that track.
    const nightfixture::RunResult run = night.Run(
        "trackvet", {detections},
        "key W\nanswer bright one, with a flare\nkey ENTER\nkey w\nanswer\nkey ENTER\nwait 100\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Each note line is the FF name, two spaces, "Unk", two spaces, the text and CRLF. An empty
    // answer still leaves its line, ending in the two spaces.
    EXPECT_EQ(ReadFile(night.Confirmed() + "User_Notables_0101_2026_12_14.txt"),
              tracks[0].ffName + "  Unk  bright one, with a flare\r\n" + tracks[1].ffName +
                  "  Unk  \r\n");
}

TEST(TrackvetSession, SnapshotIsTheMaxPixelPlaneWithItsText) {
    Night night;
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 1);
    const std::string detections = night.WriteDetections(tracks);
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(1));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string snap = night.Confirmed() + "JPEGs/SNAP_FF_000101_20261214_033000_000_0000000_Unk.jpg";
    // The snapshot must match the sensor size, so the FF plane can be compared pixel for pixel.
    const kit::Image image = kit::ReadJpeg(snap);
    ASSERT_EQ(image.Width(), nightfixture::kCols);
    ASSERT_EQ(image.Height(), nightfixture::kRows);
    // The FF file is read back with the same library to get its max-pixel plane, the expected
    // image content.
    FFcompressionState ff;
    MTPcompression_UChar_MemReset(&ff);
    ASSERT_EQ(MTPcompression_UChar_FileRead((night.FFFolder() + tracks[0].ffName).c_str(), &ff), 0);
    int worst = 0, textPixels = 0;
    for (int y = 0; y < nightfixture::kRows; ++y) {
        for (int x = 0; x < nightfixture::kCols; ++x) {
            const kit::Colour c = image.Pixel(x, y);
            // The max-pixel plane is stored row by row, so pixel (x, y) is at y*kCols + x.
            const int plane = ff.maxpixel[y * nightfixture::kCols + x];
            // The snapshot is grey: red equals green at every pixel, so only red is compared with
            // the plane.
            EXPECT_EQ(c.red, c.green);
            // The top 16 rows are checked only for bright text pixels (red above 200). They are
            // not compared with the plane.
            if (y < 16) {  // the station name and the annotation
                if (c.red > 200) ++textPixels;
                continue;
            }
            // Below the text the largest red difference from the max-pixel plane is kept. JPEG
            // loss is allowed up to 8 levels.
            worst = std::max(worst, std::abs(c.red - plane));
        }
    }
    EXPECT_LE(worst, 8);         // JPEG at quality 100
    EXPECT_GT(textPixels, 100);  // "Test Station" and "ORVI 101   Unk   12/14/2026 ..."
    // The meteor's dots are in it.
    EXPECT_GT(image.Pixel(static_cast<int>(tracks[0].column[2]), static_cast<int>(tracks[0].row[2])).red, 150);
    // The FF state is released only after the last use of ff.maxpixel.
    MTPcompression_UChar_MemCleanup(&ff);
}

TEST(TrackvetNothingLost, SignalsMidRunWriteTheDecidedTracks) {
    // Each of the three signals must end the run the same way, with exit code 3.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Night night;
        std::vector<FTPMeteorRecord> tracks = PlainNight(night, 4);
        const std::string detections = night.WriteDetections(tracks);
        const std::vector<std::string> input = Records(ReadFile(detections));
        // Accept the first, reject the second, then the third is on screen with no key coming.
        const nightfixture::RunResult run = night.Run(
            "trackvet", {detections}, "key ENTER\nkey x\nwait 600000\n", {},
            [&](pid_t pid, const std::string& output) {
                // Waiting for both texts makes the signal arrive while track 3 waits for a key.
                // The 600000 wait keeps the script from running out first, which would end the run
                // with code 97 instead.
                ASSERT_TRUE(nightfixture::WaitForText(output, " Working on 3 of 4 "));
                ASSERT_TRUE(nightfixture::WaitForText(output, "Processing event 3 of file"));
                kill(pid, signal);
            });
        EXPECT_EQ(run.exitCode, 3) << run.output;
        const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
        const std::string rejected = ReadFile(night.Confirmed() + "FTPrejectinfo_0101_2026_12_14.txt");
        // Only decided tracks are written: track 1 in the confirmed file, track 2 in the rejected
        // file. Track 3 and track 4 appear in neither.
        EXPECT_EQ(Records(confirmed), std::vector<std::string>{input[0]});
        EXPECT_EQ(Records(rejected), std::vector<std::string>{input[1]});
        EXPECT_EQ(nightfixture::CountLine(confirmed), "Meteor Count = 000001");
        EXPECT_EQ(nightfixture::CountLine(rejected), "Meteor Count = 000001");
        // The accepted track's FF copy and its radiant count are also done before the program
        // ends.
        EXPECT_TRUE(fs::exists(night.Confirmed() + tracks[0].ffName));
        EXPECT_NE(ReadFile(night.Confirmed() + "RadiantAssoc.txt").find("Unknown      1"),
                  std::string::npos);
    }
}

TEST(TrackvetNothingLost, AKillMidReviewLeavesCountsThatMatchTheRecords) {
    // 45 tracks, nine to each of five FF files. 40 decisions, accept and reject in turn: the
    // first 11 tracks have left the 30-track window when the 41st is shown, and the program is
    // killed there, with no chance to tidy up.
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    // Five FF files. All nine tracks of one file share the offset 10*file seconds, so they share
    // one FF name, written once with all nine tracks.
    for (int file = 0; file < 5; ++file) {
        std::vector<FTPMeteorRecord> inFile;
        for (int k = 0; k < 9; ++k)
            inFile.push_back(night.PlainTrack(101, 10 * file, cal, 6, 20.0 + 4 * k, 100.0 + 50 * k, 400.0));
        night.WriteFF(inFile.front().ffName, 101, inFile);
        tracks.insert(tracks.end(), inFile.begin(), inFile.end());
    }
    const std::string detections = night.WriteDetections(tracks);
    const std::vector<std::string> input = Records(ReadFile(detections));
    std::string script;
    // Even steps accept and odd steps reject, for 40 decisions in all.
    for (int k = 0; k < 40; ++k) script += k % 2 == 0 ? "key ENTER\n" : "key x\n";
    const nightfixture::RunResult run =
        night.Run("trackvet", {detections}, script + "wait 600000\n", {}, [&](pid_t pid, const std::string& output) {
            ASSERT_TRUE(nightfixture::WaitForText(output, " Working on 41 of 45 ", 300.0));
            ASSERT_TRUE(nightfixture::WaitForText(output, "Processing event 41 of file", 300.0));
            kill(pid, SIGKILL);
        });
    // SIGKILL cannot be caught, so the run must end by that signal, not by an exit code of its
    // own.
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.output;
    std::vector<std::string> wantAccepted, wantRejected;
    // Of the first 11 tracks, indexes 0, 2, 4, 6, 8 and 10 were accepted (6) and 1, 3, 5, 7 and 9
    // were rejected (5). Only these are expected on disk, since the later 29 decisions were still
    // in the window at the kill.
    for (int k = 0; k < 11; ++k) (k % 2 == 0 ? wantAccepted : wantRejected).push_back(input[k]);
    const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
    const std::string rejected = ReadFile(night.Confirmed() + "FTPrejectinfo_0101_2026_12_14.txt");
    EXPECT_EQ(Records(confirmed), wantAccepted);
    EXPECT_EQ(Records(rejected), wantRejected);
    // The count lines must match the records actually written: 6 accepted and 5 rejected.
    EXPECT_EQ(nightfixture::CountLine(confirmed), "Meteor Count = 000006");
    EXPECT_EQ(nightfixture::CountLine(rejected), "Meteor Count = 000005");
}

TEST(TrackvetNothingLost, ScriptRunningOutStillWritesTheDecidedTracks) {
    // The kit ends the program when its script runs out; what was decided is written first.
    Night night;
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 3);
    const std::string detections = night.WriteDetections(tracks);
    const std::vector<std::string> input = Records(ReadFile(detections));
    // One ENTER and no wait, so the script ends while track 2 is on screen. Only track 1 is
    // decided.
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, "key ENTER\n");
    EXPECT_EQ(run.exitCode, 97) << run.output;
    const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
    EXPECT_EQ(Records(confirmed), std::vector<std::string>{input[0]});
    EXPECT_EQ(nightfixture::CountLine(confirmed), "Meteor Count = 000001");
}

TEST(TrackvetNothingLost, AcceptedTrackWhoseFFFileVanishedKeepsItsRecord) {
    Night night;
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 3);
    const std::string detections = night.WriteDetections(tracks);
    const std::vector<std::string> input = Records(ReadFile(detections));
    // The first track's FF file goes while the third is on screen; then the run is ended, so
    // that every decided track leaves the window at a known moment.
    const nightfixture::RunResult run = night.Run(
        "trackvet", {detections}, "key ENTER\nkey ENTER\nwait 600000\n", {},
        [&](pid_t pid, const std::string& output) {
            ASSERT_TRUE(nightfixture::WaitForText(output, "Processing event 3 of file"));
            // Track 1's FF file is removed before the run writes it out, so its copy must fail
            // after its record is kept.
            fs::remove(night.FFFolder() + tracks[0].ffName);
            kill(pid, SIGTERM);
        });
    EXPECT_EQ(run.exitCode, 3) << run.output;
    const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
    // Both accepted records are kept, even the one whose FF file is gone.
    EXPECT_EQ(Records(confirmed), (std::vector<std::string>{input[0], input[1]}));
    EXPECT_EQ(nightfixture::CountLine(confirmed), "Meteor Count = 000002");
    EXPECT_NE(run.output.find(" ERROR: the FF file " + night.FFFolder() + tracks[0].ffName +
                              " of an accepted track cannot be read"),
              std::string::npos)
        << run.output;
    // No copy is made for the vanished file. Track 2's file is copied. Track 3, never decided, is
    // not copied.
    EXPECT_FALSE(fs::exists(night.Confirmed() + tracks[0].ffName));
    EXPECT_TRUE(fs::exists(night.Confirmed() + tracks[1].ffName));
    EXPECT_FALSE(fs::exists(night.Confirmed() + tracks[2].ffName));  // undecided
}

// A camera that the sites file does not list, or whose row places it nowhere, costs the accepted
// track its snapshot and FF copy, never the review.
TEST(TrackvetNothingLost, CameraMissingFromTheSitesIsReportedNotFatal) {
    struct Case {
        const char* what;
        // Column 0 leaves camera 101 out of the sites file. Any other number spoils that column of
        // camera 101's row with value.
        int column;         // the sites column spoiled (0: camera 101 left out instead)
        const char* value;
        const char* said;
    };
    for (const Case& c : {Case{"not listed", 0, "", "camera 101 is not listed in"},
                          Case{"longitude nan", 2, "nan",
                               "CameraSites.txt is damaged: line 3 (camera 101): the longitude value \"nan\" is not a "
                               "finite number: no snapshot and no copy of FF_000101"}}) {
        SCOPED_TRACE(c.what);
        Night night;
        std::vector<FTPMeteorRecord> tracks = PlainNight(night, 2);
        // Camera 102 is always listed, so the sites file is never empty.
        night.WriteSites(c.column == 0 ? std::vector<int>{102} : std::vector<int>{101, 102});
        std::string error;
        if (c.column != 0) {
            // Only the spoiled case edits the written sites file, and it must succeed before the
            // run.
            ASSERT_TRUE(station_maker::SetSitesColumn(night.CALFolder() + "CameraSites.txt", c.column, c.value, &error))
                << error;
        }
        const std::string detections = night.WriteDetections(tracks);
        const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(2));
        // Both tracks are accepted and recorded, but the run ends with code 4 rather than 0.
        EXPECT_EQ(run.exitCode, 4) << run.output;
        EXPECT_EQ(Records(ReadFile(night.Confirmed() + kDetections)).size(), 2u);
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        // No FF copy is made for the camera that cannot be placed.
        EXPECT_FALSE(fs::exists(night.Confirmed() + tracks[0].ffName));
    }
}

TEST(TrackvetNothingLost, AFullDiskLosesCopiesNotRecords) {
    // Mounting needs root, so the test is skipped for other users.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    Night night;
    std::vector<FTPMeteorRecord> tracks = PlainNight(night, 4);
    const std::string detections = night.WriteDetections(tracks);
    const std::vector<std::string> input = Records(ReadFile(detections));
    // The confirmed folders on a 3 MB file system: room for two FF copies of 1.2 MB.
    const std::string mountPoint = night.Station() + "ConfirmedFiles";
    // The mount point must exist before mount. The confirmed session folder is then made inside
    // the small file system.
    fs::create_directories(mountPoint);
    ASSERT_EQ(os::RunAndWait("/bin/mount", {"-t", "tmpfs", "-o", "size=3m", "tmpfs", mountPoint}), 0);
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(4));
    // Results are read before the unmount, because afterwards the mount point shows the empty
    // folder beneath.
    const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
    const bool secondCopy = fs::exists(night.Confirmed() + tracks[1].ffName);
    const bool lastCopy = fs::exists(night.Confirmed() + tracks[3].ffName);
    // The size of a copy that should not exist is kept only to print it if the check fails.
    const int64_t lastSize = lastCopy ? static_cast<int64_t>(fs::file_size(night.Confirmed() + tracks[3].ffName)) : 0;
    EXPECT_EQ(os::RunAndWait("/bin/umount", {mountPoint}), 0);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    // All four records are written even though the disk filled, and the count line says 4.
    EXPECT_EQ(Records(confirmed), input);
    EXPECT_EQ(nightfixture::CountLine(confirmed), "Meteor Count = 000004");
    EXPECT_TRUE(secondCopy);
    // A copy that ran out of space must be removed, not left half written.
    EXPECT_FALSE(lastCopy) << lastSize;  // no partial copy is left
    EXPECT_NE(run.output.find(" ERROR: cannot copy " + night.FFFolder() + tracks[3].ffName +
                              " to the confirmed folder"),
              std::string::npos)
        << run.output;
}

TEST(TrackvetSession, OddInputTracksAreNotShownAndNothingIsWrittenTwice) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    // 0: fine. 1: its FF file has another size than the first one shown. 2: an FF name with a
    // folder. 3: fine.
    for (int k = 0; k < 4; ++k) tracks.push_back(night.PlainTrack(101, 10 * k, cal, 6));
    // Track 2 gets no FF file of its own. Its name is pointed at track 4's file below.
    night.WriteFF(tracks[0].ffName, 101, {tracks[0]});
    // Track 2's FF file is written 320 wide and 240 high against the 640 x 480 of the first file
    // shown, so it is refused.
    night.WriteFF(tracks[1].ffName, 101, {tracks[1]}, 240, 320);
    night.WriteFF(tracks[3].ffName, 101, {tracks[3]});
    // A name with a folder part leads, from the FF folder, to track 4's file. Refusing it keeps
    // that record from being confirmed twice.
    tracks[2].ffName = "../" + tracks[3].ffName;
    std::string detections = night.WriteDetections(tracks);
    // The count promises two tracks more than the file holds.
    std::string text = ReadFile(detections);
    // "Meteor Count = 000006" is 21 characters, so this overwrites exactly the count line the file
    // starts with. The claimed count becomes 6 while 4 records remain.
    text.replace(0, 21, "Meteor Count = 000006");
    nightfixture::WriteFile(detections, text);
    const std::vector<std::string> input = Records(text);
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, Script(4));
    // The odd tracks and the short file are reported but do not make the run fail.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("is 320 x 240, not 640 x 480"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("is no bare FF file name"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ends after 4 of 6 tracks"), std::string::npos) << run.output;
    const std::string confirmed = ReadFile(night.Confirmed() + kDetections);
    // Only tracks 1 and 4 are shown and accepted. Tracks 2 and 3 go to neither output, and the
    // rejected file stays empty.
    EXPECT_EQ(Records(confirmed), (std::vector<std::string>{input[0], input[3]}));
    EXPECT_TRUE(Records(ReadFile(night.Confirmed() + "FTPrejectinfo_0101_2026_12_14.txt")).empty());
    // The file of another size was read, not renamed: it is a good FF file of its own.
    EXPECT_TRUE(fs::exists(night.FFFolder() + tracks[1].ffName));
}
