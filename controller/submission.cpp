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

}  // namespace

std::string OrviGui::SubmissionNameOf() const {
    return station::SubmissionName(state_.Str_Session, state_.Cameralist.empty() ? "" : state_.Cameralist.front());
}

std::string OrviGui::SubmissionPath() const { return Station() + "SubmissionFiles/" + SubmissionNameOf(); }

void OrviGui::SubmissionClick() { Package(); }

bool OrviGui::CopyNotes(const std::string& reviewedFolder, const std::string& ftpFolder) {
    return station::CopyFiles(reviewedFolder + "/User_Notables_*.txt", ftpFolder) != station::CopyOutcome::Failed;
}

bool OrviGui::StopPackaging(const std::string& ftpFolder, const std::string& why) {
    const std::string text = "Packaging of " + state_.Str_Session + " stopped: " + why + "; " + ftpFolder +
                             " is removed, the session stays where it is and nothing is sent";
    // What was copied before is no submission: a later FTP press must find nothing to zip.
    std::error_code ec;
    std::filesystem::remove_all(ftpFolder, ec);
    WriteLogLine(text);
    form_.SetText("ProgramStatus", "Packaging stopped : " + state_.Str_Session + " : " + why);
    forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    return false;
}

std::string OrviGui::MoveSessionIn(const std::string& submission, bool confirmedFolder) {
    struct Move {
        std::string what, from, to;
    };
    std::vector<Move> moves = {
        {"CapturedFiles", state_.CapturedSession, submission + "/CapturedFiles/" + state_.Str_Session},
        {"ArchivedFiles", state_.ArchivedSession, submission + "/ArchivedFiles/" + state_.Str_Session}};
    if (confirmedFolder) {
        moves.push_back({"ConfirmedFiles", state_.ConfirmedSession, submission + "/ConfirmedFiles/" + state_.Str_Session});
    }
    std::vector<Move> done;
    for (const Move& move : moves) {
        if (!os::FolderExists(move.from)) {
            WriteLogLine(move.what + " not moved to Submission : there is no folder " + move.from);
            continue;
        }
        std::string why;
        if (station::MoveFolderWhole(move.from, move.to, &why)) {
            WriteLogLine(move.what + " moved to Submission OK :" + move.from);
            done.push_back(move);
            continue;
        }
        WriteLogLine(move.what + " move to Submission : " + move.from + " :  failed : " + why);
        // Half a session is no submission: what moved already goes back.
        for (auto back = done.rbegin(); back != done.rend(); ++back) {
            std::string undone;
            if (station::MoveFolderWhole(back->to, back->from, &undone)) {
                WriteLogLine(back->what + " moved back : " + back->from);
            } else {
                WriteLogLine(back->what + " could not be moved back to " + back->from + " : " + undone);
            }
        }
        // The kind folders made for the moves go too when nothing is in them.
        for (const Move& made : moves) {
            const std::string kindFolder = std::filesystem::path(made.to).parent_path().string();
            std::error_code ec;
            if (station::DirectoryIsEmpty(kindFolder)) std::filesystem::remove(kindFolder, ec);
        }
        return move.what + " could not be moved into " + submission + " (" + why + ")";
    }
    if (confirmedFolder) {
        const bool moved = !done.empty() && done.back().what == "ConfirmedFiles";
        WriteLogLine(std::string("Result Move Confirmed : ") + (moved ? "-1" : "0"));
    }
    return {};
}

bool OrviGui::Package() {
    const std::string station = Station();
    WriteLogLine("---------------SubmissionClick----------------");
    // Only a session's own folders are ever moved: with no session, or a folder not named as
    // one, the paths below would name CapturedFiles whole or give a garbled submission.
    if (const std::string problem = PackagingProblem(); !problem.empty()) return Refuse("Not packaged", problem);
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
    const std::string copyFailed = "a file could not be copied into " + ftp;
    if (!copied(detectFile)) return StopPackaging(ftp, copyFailed);
    if (!state_.CalLineList->empty()) {
        for (const std::string& line : *state_.CalLineList) {
            if (!copied(station + "Cal/" + CalFileName(line))) return StopPackaging(ftp, copyFailed);
        }
        if (confirmed) {
            WriteLogLine("Creating Thumbnails for confirmed detections");
            station::LaunchArguments arguments;
            arguments.Whole(state_.ConfirmedSession).Words(" 4 1");
            if (Launch("ffsheet.exe", arguments, "ffsheet.exe").started) {
                WriteLogLine("ffsheet terminated");
                form_.SetText("ProgramStatus", "");
            }
            if (!copied(state_.ConfirmedSession + "/*.bmp")) return StopPackaging(ftp, copyFailed);
        }
    }
    if (!copied(state_.ArchivedSession + "/CameraTimeOffsets.txt")) return StopPackaging(ftp, copyFailed);
    if (confirmedFolder && !CopyNotes(state_.ConfirmedSession, ftp)) return StopPackaging(ftp, copyFailed);

    // The extra FF files around local 23:00, 00:00 and 01:00 of the session's night.
    std::string line;
    if (os::FileExists(station + "OrviGUI.ini")) {
        line = station::LastKeyLine(station + "OrviGUI.ini", station::ini::kIncludeExtraBinFiles);
    }
    WriteLogLine("Str_Line : " + line);
    if (line.rfind("IncludeExtraBinFiles", 0) == 0) {
        for (const std::string& pattern : ExtraFFPatterns(state_.Str_Session)) {
            WriteLogLine("BinSearch : " + pattern);
            if (!copied(state_.CapturedSession + "/*" + pattern + "*.bin")) return StopPackaging(ftp, copyFailed);
        }
    }

    // The session's folders move in whole or not at all (a disk that fills half way leaves no
    // half-made submission to be sent).
    if (const std::string failed = MoveSessionIn(submission, confirmedFolder); !failed.empty()) {
        return StopPackaging(ftp, failed);
    }
    form_.SetText("ProgramStatus", "Packaged : " + name);
    return true;
}

}  // namespace orvigui
