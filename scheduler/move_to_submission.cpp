// The night's submission (see submission.h): packaging, zip, upload and check, then the
// archive of old submissions.
#include <filesystem>

#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/submission_zip.h"
#include "lib/station/zip_serial.h"
#include "base/listing.h"
#include "scheduler/duskwatch.h"
#include "scheduler/key_lookup.h"
#include "scheduler/night_stop.h"
#include "scheduler/post_processing.h"
#include "scheduler/quiet_files.h"
#include "scheduler/replace_line.h"
#include "scheduler/submission.h"

namespace fs = std::filesystem;

namespace scheduler {

using station::WriteLogLine;

bool Duskwatch::MoveToSubmission() {
    const std::string& station = state_.stationFolder;
    const NightRun& night = state_.night;
    if (night.sessionName.empty()) {
        // Without a session the paths below would name CapturedFiles/ and ArchivedFiles/ whole.
        WriteLogLine("No session to submit");
        return false;
    }
    if (!station::IsSessionName(night.sessionName)) {
        // Its name cannot be cut into a submission's: it would be packaged and sent garbled.
        const std::string text = "The session folder \"" + night.sessionName +
                                 "\" is not named YYYY_MM_DD_hh_mm_ss: it is not submitted and stays in CapturedFiles";
        WriteLogLine(text);
        MailNight("Orvi " + std::to_string(state_.stationCamera) + " Submission not sent",
                  "Orvi " + std::to_string(state_.stationCamera) + " " + text + ".");
        return true;
    }
    const std::string camera =
        CameraText(night.sessionCameras.empty() ? state_.stationCamera : night.sessionCameras.front());
    const SubmissionPaths p = MakeSubmissionPaths(station, night.sessionName, camera);
    const std::string ini = IniPath();
    const station::KeyLineLookup keyLine = [ini](const std::string& key) { return KeyLineOrEmpty(ini, key); };
    // What kept the night from being sent, for the operator's mail (or, when it was sent, from
    // being moved to Transmitted).
    std::vector<std::string> notSent;
    bool sentNotMoved = false;

    // The capture's tracks are in its subset files alone when they could not be merged (a full
    // disk): without its detection file the night would be sent without them. It waits in
    // CapturedFiles, and a later night merges and sends it.
    if (TracksOnlyInSubsetFiles(p.archived)) {
        WriteLogLine("Submission stopped, " + p.name + " not sent : its subset files are not merged into a detection file");
        notSent.push_back("Orvi " + std::to_string(state_.stationCamera) + " The session " + night.sessionName +
                          " was not sent: the tracks of its subset files could not be merged into its detection file."
                          " The session stays in CapturedFiles; a later night sends it.");
        ArchiveZipClick();
        MailNight("Orvi " + std::to_string(state_.stationCamera) + " Submission not sent", notSent);
        return true;
    }

    // 1-2: the submission folder and its FTP folder.
    view_.SetCaption("Test", "Creating and populating FTP folder");
    WriteLogLine(p.folder);
    std::error_code ec;
    fs::create_directories(station + "SubmissionFiles", ec);
    MakeSubmissionFolder(p.folder, "New directory added OK ", "New directory add failed with error : ");
    MakeSubmissionFolder(p.folder + "/FTP", "New FTP directory added OK ", "New FTP directory add failed with error : ");

    // A copy that fails (a full disk) is noted; the packaging stops after the copies.
    std::string copyFailure;
    auto copy = [&](const std::string& source) {
        std::string why;
        if (!CopyIntoFtp(source, p, &why) && copyFailure.empty()) copyFailure = why;
    };

    // 3: the detection file.
    if (!state_.detectInfoFile.empty()) copy(state_.detectInfoFile);

    // 4: the night's log moves into the submission and goes on there.
    MakeSubmissionFolder(p.folder + "/Logs", "New Logs directory added OK ",
                         "New Logs directory add failed with error : ");
    const std::string logs = os::PathIgnoringCase(station + "logs");
    MoveFilesQuiet(logs + "/*" + p.name + ".log", p.folder + "/Logs/");
    station::SetLogFileName(p.folder + "/Logs/DuskwatchGUI_" + p.name + ".log");

    // 5-7: the CAL files of the detection file, the time offsets, the operator's notes.
    for (const std::string& line : state_.calLines) {
        const std::string name = CalFileNameOfLine(line);
        if (name.empty()) {
            WriteLogLine("CAL line is no CAL file name, not copied : " + line);
            continue;
        }
        copy(station + "Cal/" + name);
    }
    copy(p.captured + "/CameraTimeOffsets.txt");
    {
        std::string why;
        if (!SchedulerCopyFiles(p.archived + "/User_Notables_*.txt", p.folder + "/FTP", &why) &&
            copyFailure.empty()) {
            copyFailure = why;
        }
    }

    // 8: the extra FF files, when asked for.
    const std::string extraLine = keyLine("IncludeExtraBinFiles=true");
    WriteLogLine("Str_Line : " + extraLine);
    if (extraLine.rfind("IncludeExtraBinFiles", 0) == 0) {
        for (const std::string& file : state_.extraBinList) copy(file);
    }

    if (!copyFailure.empty()) {
        // Nothing half-copied is zipped or sent: FTP/ goes, the session stays where it is and a
        // later night processes it again.
        fs::remove_all(p.folder + "/FTP", ec);
        WriteLogLine("Submission stopped, " + p.name + " not sent : " + copyFailure);
        notSent.push_back("Orvi " + std::to_string(state_.stationCamera) + " The session " + night.sessionName +
                          " was not sent: a file could not be copied into its FTP folder (" + copyFailure +
                          "). The session stays in CapturedFiles; a later night sends it.");
        state_.extraBinList.clear();
        state_.calLines.clear();
    } else {
        sentNotMoved = PackageAndSend(p, keyLine, notSent);
    }

    // 16
    ArchiveZipClick();
    if (notSent.empty()) return false;
    MailNight("Orvi " + std::to_string(state_.stationCamera) +
                  (sentNotMoved ? " Submission sent, not moved to Transmitted" : " Submission not sent"),
              notSent);
    return true;
}

bool Duskwatch::PackageAndSend(const SubmissionPaths& p, const station::KeyLineLookup& keyLine,
                               std::vector<std::string>& notSent) {
    const std::string& station = state_.stationFolder;
    const std::string camera = std::to_string(state_.stationCamera);
    std::error_code ec;

    // 9-10: the session folders; the detection file's folder line follows the archived one.
    MoveSessionFolder("CapturedFiles", p.captured, p.folder, true);
    if (fs::exists(p.archived, ec)) {
        if (!state_.detectInfoFile.empty()) {
            std::string why;
            if (!ReplaceLineInFile(state_.detectInfoFile, p.archived + "/",
                                   p.folder + "/ArchivedFiles/" + p.sessionName + "/", &why)) {
                WriteLogLine("ReplaceLineInFile failed : " + why);
            }
        }
        MoveSessionFolder("ArchivedFiles", p.archived, p.folder, false);
    }

    // 11-13: the zip of the FTP folder.
    fs::create_directories(station + "Submitted", ec);
    const int serial = station::ZipSerial(station + "Submitted/", station + "Transmitted/", p.name);
    const std::string zipPath = station + "Submitted/" + station::ZipFileName(p.name, serial);
    if (station::DirectoryIsEmpty(p.ftp) && !AppendNotes(p.autoNotes, state_.notes)) {
        WriteLogLine("Notes not written : " + p.autoNotes);
    }
    std::string zipError;
    const bool zipped = station::ZipSubmission(zipPath, p.folder + "/FTP", &zipError);
    if (!zipped) {
        notSent.push_back("Orvi " + camera + " The zip of " + p.name + " could not be made (" + zipError +
                          "). Its submission folder keeps everything; a later night zips it and sends it.");
    }
    // The submissions of earlier nights whose zip could not be made go with tonight's.
    for (const std::string& earlier : UnzippedSubmissions(station, p.name)) {
        WriteLogLine("Submission without a zip : " + earlier);
        const int k = station::ZipSerial(station + "Submitted/", station + "Transmitted/", earlier);
        std::string why;
        station::ZipSubmission(station + "Submitted/" + station::ZipFileName(earlier, k),
                                      station + "SubmissionFiles/" + earlier + "/FTP", &why);
    }

    // 14
    state_.extraBinList.clear();
    state_.calLines.clear();

    // 15: the upload, unless switched off or there is no captured session to send.
    std::string upload = keyLine("ftpupload");
    WriteLogLine("Str_Line : " + upload);
    if (station::DirectoryIsEmpty(p.folder + "/CapturedFiles/" + p.sessionName)) upload = "ftpupload=false";
    if (upload == "ftpupload=false") return false;
    CheckStop();
    if (!zipped) WriteLogLine("Nothing uploaded: the zip could not be written; " + p.folder + " keeps everything");
    const station::UploadOutcome outcome = UploadZip(station, zipped ? zipPath : std::string(), view_, keyLine);
    if (zipped && outcome.sent && !outcome.verified) {
        // The server holds it whole; only its move failed (a full Transmitted, say).
        notSent.push_back("Orvi " + camera + " The zip " + outcome.notMoved.front() +
                          ". It waits in Submitted and goes again with the next night's upload.");
        return true;
    }
    if (zipped && !outcome.verified) {
        std::string errors;
        for (const std::string& error : outcome.errors) errors += (errors.empty() ? "" : "; ") + error;
        notSent.push_back("Orvi " + camera + " The zip " + fs::path(zipPath).filename().string() +
                          " was not sent" + (errors.empty() ? std::string() : " (" + errors + ")") +
                          ". It waits in Submitted for the next night's upload.");
    }
    return false;
}

}  // namespace scheduler
