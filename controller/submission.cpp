// Packaging a session for submission: its FTP folder filled with the files to send, its log
// moved along, and its captured, archive and confirmed folders moved below
// SubmissionFiles/<submission name>.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "controller/camera_list.h"
#include "controller/extra_ff_patterns.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "lib/station/text_keys.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/listing.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// One folder level made; an existing folder counts as a failure (and is used as it is).
void MakeOneFolder(const std::string& path, const std::string& okText, const std::string& failedText) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        WriteLogLine(okText);
    } else {
        WriteLogLine(failedText + std::to_string(errno));
    }
}

// A CAL file's name as a detection-file line gives it: without the padding blanks and the CR
// that a line may carry, and without any folder.
std::string CalFileName(const std::string& line) {
    std::string name = line;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\t')) name.pop_back();
    size_t start = name.find_first_not_of(" \t");
    name = start == std::string::npos ? std::string() : name.substr(start);
    return AfterLastSlash(name);
}

// Moves a session folder into the submission; the second try, and the removal of what the
// moves emptied, as the packaging does it. True when the first move succeeded.
bool MoveIntoSubmission(const std::string& source, const std::string& target, const std::string& what) {
    if (station::MoveFolder(source, target)) {
        WriteLogLine(what + " moved to Submission OK :" + source);
        return true;
    }
    WriteLogLine(what + " move to Submission : " + source + " :  failed ");
    // The second try merges what is left into the part already moved.
    const std::string parent = std::filesystem::path(target).parent_path().string();
    os::MakeFolders(parent);
    station::MoveFolder(source, parent);
    if (what == "ConfirmedFiles" && os::FolderExists(source + "/JPEGs")) {
        station::MoveFolder(source + "/JPEGs", target + "/JPEGs");
        if (station::DirectoryIsEmpty(source + "/JPEGs")) std::filesystem::remove(source + "/JPEGs");
    }
    if (station::DirectoryIsEmpty(source)) std::filesystem::remove(source);
    return false;
}

}  // namespace

std::string OrviGui::SubmissionNameOf() const {
    return station::SubmissionName(state_.Str_Session, state_.Cameralist.empty() ? "" : state_.Cameralist.front());
}

std::string OrviGui::SubmissionPath() const { return Station() + "SubmissionFiles/" + SubmissionNameOf(); }

void OrviGui::SubmissionClick() { Package(); }

bool OrviGui::StopPackaging(const std::string& ftpFolder) {
    const std::string text = "Packaging of " + state_.Str_Session + " stopped: a file could not be copied into " +
                             ftpFolder + "; the folder is removed, the session stays where it is and nothing is sent";
    // What was copied before is no submission: a later FTP press must find nothing to zip.
    std::error_code ec;
    std::filesystem::remove_all(ftpFolder, ec);
    WriteLogLine(text);
    form_.SetText("ProgramStatus", "Packaging stopped : " + state_.Str_Session);
    forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    return false;
}

bool OrviGui::Package() {
    const std::string station = Station();
    WriteLogLine("---------------SubmissionClick----------------");
    state_.CapturedSession = station + "CapturedFiles/" + state_.Str_Session;
    state_.ArchivedSession = station + "ArchivedFiles/" + state_.Str_Session;
    state_.ConfirmedSession = station + "ConfirmedFiles/" + state_.Str_Session;
    form_.SetText("ProgramStatus", "Creating and populating FTP folder");
    const bool confirmedFolder = os::FolderExists(state_.ConfirmedSession);

    // The detection file to submit: the confirmed one when the session was confirmed, else (no
    // confirmed folder, or a confirmation that ended without its file) the archived one.
    std::string detectFile;
    if (confirmedFolder) detectFile = ConfirmedDetectInfo(state_.ConfirmedSession, "ConfirmedDetectInfo : ");
    const bool confirmed = !detectFile.empty();
    if (!confirmed) {
        if (confirmedFolder) {
            WriteLogLine("No confirmed detection file in " + state_.ConfirmedSession +
                         ": the archived detection file is submitted");
        }
        detectFile = ConfirmedDetectInfo(state_.ArchivedSession, "Archived DetectInfo : ");
    }

    // The CAL lines, when no pipeline run collected them: each camera's own line.
    if (!state_.CalLineList) {
        state_.CalLineList.emplace();
        bool any = false;
        for (const std::string& camera : state_.Cameralist) {
            std::string line;
            if (!detectFile.empty()) station::FindLineInFile(detectFile, "CAL_" + PadCamera(camera), line);
            if (line.empty() && !detectFile.empty() && !any) {
                station::FindLineInFile(detectFile, "CAL" + PadCamera(camera).substr(3, 3), line);
            }
            if (!line.empty()) {
                state_.CalLineList->push_back(line);
                any = true;
            }
        }
    }

    state_.Str_Session = AfterLastSlash(state_.CapturedSession);
    WriteLogLine(state_.Str_Session);
    const std::string name = SubmissionNameOf();
    const std::string submission = SubmissionPath();
    WriteLogLine(submission);
    os::MakeFolders(station + "SubmissionFiles");
    MakeOneFolder(submission, "New directory added OK ", "New directory add failed with error : ");
    MakeOneFolder(submission + "/FTP", "New FTP directory added OK ", "New FTP directory add failed with error : ");
    MakeOneFolder(submission + "/Logs", "New Logs directory added OK ", "New Logs directory add failed with error : ");

    // The session's log goes along and is written on there, the move's own lines too.
    const station::MoveFilesResult logsMoved =
        station::MoveFilesUnlogged(os::PathIgnoringCase(station + "logs") + "/*" + name + ".log", submission + "/Logs");
    station::SetLogFileName(submission + "/Logs/OrviGUI_" + name + ".log");
    station::LogMoveFiles(logsMoved);

    // A file that is not there is logged and packaging goes on; a copy that fails stops it, so
    // that no submission goes out without one of its files.
    const std::string ftp = submission + "/FTP";
    auto copied = [&ftp](const std::string& source) {
        return station::CopyFiles(source, ftp) != station::CopyOutcome::Failed;
    };
    if (!copied(detectFile)) return StopPackaging(ftp);
    if (!state_.CalLineList->empty()) {
        for (const std::string& line : *state_.CalLineList) {
            if (!copied(station + "Cal/" + CalFileName(line))) return StopPackaging(ftp);
        }
        if (confirmed) {
            WriteLogLine("Creating Thumbnails for confirmed detections");
            station::LaunchArguments arguments;
            arguments.Whole(state_.ConfirmedSession).Words(" 4 1");
            if (Launch("ffsheet.exe", arguments, "ffsheet.exe").started) {
                WriteLogLine("ffsheet terminated");
                form_.SetText("ProgramStatus", "");
            }
            if (!copied(state_.ConfirmedSession + "/*.bmp")) return StopPackaging(ftp);
        }
    }
    if (!copied(state_.ArchivedSession + "/CameraTimeOffsets.txt")) return StopPackaging(ftp);
    if (confirmedFolder && !copied(state_.ConfirmedSession + "/User_Notables_*.txt")) return StopPackaging(ftp);

    // The extra FF files around local 23:00, 00:00 and 01:00 of the session's night.
    std::string line;
    if (os::FileExists(station + "OrviGUI.ini")) {
        line = station::LastKeyLine(station + "OrviGUI.ini", station::ini::kIncludeExtraBinFiles);
    }
    WriteLogLine("Str_Line : " + line);
    if (line.rfind("IncludeExtraBinFiles", 0) == 0) {
        for (const std::string& pattern : ExtraFFPatterns(state_.Str_Session)) {
            WriteLogLine("BinSearch : " + pattern);
            if (!copied(state_.CapturedSession + "/*" + pattern + "*.bin")) return StopPackaging(ftp);
        }
    }

    MoveIntoSubmission(state_.CapturedSession, submission + "/CapturedFiles/" + state_.Str_Session, "CapturedFiles");
    MoveIntoSubmission(state_.ArchivedSession, submission + "/ArchivedFiles/" + state_.Str_Session, "ArchivedFiles");
    if (confirmedFolder) {
        bool moved =
            MoveIntoSubmission(state_.ConfirmedSession, submission + "/ConfirmedFiles/" + state_.Str_Session, "ConfirmedFiles");
        WriteLogLine(std::string("Result Move Confirmed : ") + (moved ? "-1" : "0"));
    }
    return true;
}

}  // namespace orvigui
