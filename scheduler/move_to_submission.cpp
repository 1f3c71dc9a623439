// The night's submission (see submission.h): packaging, zip, upload and check, then the
// archive of old submissions.
#include <filesystem>

#include "controller/shared/listings.h"
#include "controller/shared/log.h"
#include "controller/shared/submission_zip.h"
#include "controller/shared/zip_serial.h"
#include "platform/os/listing.h"
#include "scheduler/duskwatch.h"
#include "scheduler/key_lookup.h"
#include "scheduler/quiet_files.h"
#include "scheduler/replace_line.h"
#include "scheduler/submission.h"

namespace fs = std::filesystem;

namespace scheduler {

using controller::WriteLogLine;

void Duskwatch::MoveToSubmission() {
    const std::string& station = state_.stationFolder;
    const NightRun& night = state_.night;
    if (night.sessionName.empty()) {
        // Without a session the paths below would name CapturedFiles/ and ArchivedFiles/ whole.
        WriteLogLine("No session to submit");
        return;
    }
    const std::string camera =
        CameraText(night.sessionCameras.empty() ? state_.stationCamera : night.sessionCameras.front());
    const SubmissionPaths p = MakeSubmissionPaths(station, night.sessionName, camera);
    const std::string ini = IniPath();
    const controller::KeyLineLookup keyLine = [ini](const std::string& key) { return KeyLineOrEmpty(ini, key); };

    // 1-2: the submission folder and its FTP folder.
    view_.SetCaption("Test", "Creating and populating FTP folder");
    WriteLogLine(p.folder);
    std::error_code ec;
    fs::create_directories(station + "SubmissionFiles", ec);
    MakeSubmissionFolder(p.folder, "New directory added OK ", "New directory add failed with error : ");
    MakeSubmissionFolder(p.folder + "/FTP", "New FTP directory added OK ", "New FTP directory add failed with error : ");

    // 3: the detection file.
    if (!state_.detectInfoFile.empty()) CopyIntoFtp(state_.detectInfoFile, p);

    // 4: the night's log moves into the submission and goes on there.
    MakeSubmissionFolder(p.folder + "/Logs", "New Logs directory added OK ",
                         "New Logs directory add failed with error : ");
    const std::string logs = os::PathIgnoringCase(station + "logs");
    MoveFilesQuiet(logs + "/*" + p.name + ".log", p.folder + "/Logs/");
    controller::SetLogFileName(p.folder + "/Logs/DuskwatchGUI_" + p.name + ".log");

    // 5-7: the CAL files of the detection file, the time offsets, the operator's notes.
    for (const std::string& line : state_.calLines) {
        const std::string name = CalFileNameOfLine(line);
        if (name.empty()) {
            WriteLogLine("CAL line is no CAL file name, not copied : " + line);
            continue;
        }
        CopyIntoFtp(station + "Cal/" + name, p);
    }
    CopyIntoFtp(p.captured + "/CameraTimeOffsets.txt", p);
    SchedulerCopyFiles(p.archived + "/User_Notables_*.txt", p.folder + "/FTP");

    // 8: the extra FF files, when asked for.
    const std::string extraLine = keyLine("IncludeExtraBinFiles=true");
    WriteLogLine("Str_Line : " + extraLine);
    if (extraLine.rfind("IncludeExtraBinFiles", 0) == 0) {
        for (const std::string& file : state_.extraBinList) CopyIntoFtp(file, p);
    }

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
    const int serial = controller::ZipSerial(station + "Submitted/", station + "Transmitted/", p.name);
    const std::string zipPath = station + "Submitted/" + controller::ZipFileName(p.name, serial);
    if (controller::DirectoryIsEmpty(p.ftp) && !AppendNotes(p.autoNotes, state_.notes)) {
        WriteLogLine("Notes not written : " + p.autoNotes);
    }
    std::string zipError;
    const bool zipped = controller::ZipSubmission(zipPath, p.folder + "/FTP", &zipError);

    // 14
    state_.extraBinList.clear();
    state_.calLines.clear();

    // 15: the upload, unless switched off or there is no captured session to send.
    std::string upload = keyLine("ftpupload");
    WriteLogLine("Str_Line : " + upload);
    if (controller::DirectoryIsEmpty(p.folder + "/CapturedFiles/" + p.sessionName)) upload = "ftpupload=false";
    if (upload != "ftpupload=false") {
        if (zipped) {
            UploadZip(station, zipPath, view_, keyLine);
        } else {
            WriteLogLine("Nothing uploaded: the zip could not be written; " + p.folder + " keeps everything");
        }
    }

    // 16
    ArchiveZipClick();
}

}  // namespace scheduler
