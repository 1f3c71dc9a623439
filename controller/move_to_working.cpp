// "Move To WorkingDir": a packaged session goes back to CapturedFiles, ArchivedFiles,
// ConfirmedFiles and logs, and its FTP folder is removed.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "base/files.h"
#include "base/listing.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

void RemoveWhenEmpty(const std::string& folder) {
    std::error_code ec;
    if (station::DirectoryIsEmpty(folder)) std::filesystem::remove(folder, ec);
}

// Moves a packaged log file into the station's logs folder. A log of the same name there (a
// later run's) gets the packaged lines appended, so the session's log ends up in one file and
// nothing of it stays in the submission. False with the reason logged when it cannot.
bool JoinLog(const std::string& file, const std::string& logsFolder) {
    const std::string target = logsFolder + "/" + std::filesystem::path(file).filename().string();
    std::string why;
    if (station::RenameNoReplace(file, target, &why)) return true;
    if (!os::FileExists(target)) {
        WriteLogLine("Log " + file + " not moved to " + logsFolder + " : " + why);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::app);
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    out.close();
    if (in.bad() || !out) {
        WriteLogLine("Log " + file + " not joined to " + target);
        return false;
    }
    return os::RemoveFile(file);
}

// Moves a packaged folder back to its working place; the second try merges what is left.
bool MoveBack(const std::string& source, const std::string& target) {
    if (station::MoveFolder(source, target)) return true;
    const std::string parent = std::filesystem::path(target).parent_path().string();
    os::MakeFolders(parent);
    station::MoveFolder(source, parent);
    return false;
}

}  // namespace

void OrviGui::MoveToWorkingDirClick() {
    const std::string station = Station();
    WriteLogLine("--------------------MoveToWorkingDirClick-------------");
    state_.Str_Session = AfterLastSlash(state_.CapturedSession);
    WriteLogLine(state_.Str_Session);
    if (const std::string problem = PackagedSessionProblem(); !problem.empty()) {
        Refuse("Not moved back", problem);
        return;
    }
    const std::string submission = SubmissionPath();
    WriteLogLine("submissionpath : " + submission);
    const std::string captured = submission + "/CapturedFiles/" + state_.Str_Session;
    WriteLogLine(captured);
    WriteLogLine("CapturedSession : " + state_.CapturedSession);
    if (MoveBack(captured, state_.CapturedSession)) {
        WriteLogLine("Submission CapturedFiles moved to CapturedFiles OK :" + state_.CapturedSession);
    } else {
        WriteLogLine("Submission CapturedFiles move to CapturedFiles : " + state_.CapturedSession + " :  failed ");
    }
    RemoveWhenEmpty(captured);
    RemoveWhenEmpty(submission + "/CapturedFiles");

    const std::string archived = submission + "/ArchivedFiles/" + state_.Str_Session;
    WriteLogLine(archived);
    WriteLogLine("ArchivedSession : " + state_.ArchivedSession);
    if (MoveBack(archived, state_.ArchivedSession)) {
        WriteLogLine("Submission ArchivedFiles moved to ArchivedFiles OK :" + state_.ArchivedSession);
    } else {
        WriteLogLine("Submission ArchivedFiles moved to ArchivedFiles : " + state_.ArchivedSession + " :  failed ");
    }
    RemoveWhenEmpty(archived);
    RemoveWhenEmpty(submission + "/ArchivedFiles");

    if (os::FolderExists(submission + "/ConfirmedFiles")) {
        const std::string confirmed = submission + "/ConfirmedFiles/" + state_.Str_Session;
        if (MoveBack(confirmed, state_.ConfirmedSession)) {
            WriteLogLine("Submission ConfirmedFiles moved to ConfirmedFiles OK :" + state_.ConfirmedSession);
        } else {
            WriteLogLine("Submission ConfirmedFiles moved to ConfirmedFiles : " + state_.ConfirmedSession + " :  failed ");
            if (os::FolderExists(confirmed + "/JPEGs")) MoveBack(confirmed + "/JPEGs", state_.ConfirmedSession + "/JPEGs");
            RemoveWhenEmpty(confirmed + "/JPEGs");
        }
        RemoveWhenEmpty(confirmed);
        RemoveWhenEmpty(submission + "/ConfirmedFiles");
    }

    std::error_code ec;
    std::filesystem::remove_all(submission + "/FTP", ec);

    // The session's log joins the station's logs and is written on there.
    const std::string logs = os::PathIgnoringCase(station + "logs");
    const std::string name = SubmissionNameOf();
    bool moved = true;
    os::MakeFolders(logs);
    for (const os::FolderEntry& entry : os::ListFolder(submission + "/Logs", "*", os::ListWhat::Everything)) {
        const std::string path = submission + "/Logs/" + entry.name;
        moved = (os::FileExists(path) ? JoinLog(path, logs) : station::MoveFolder(path, logs)) && moved;
    }
    station::SetLogFileName(logs + "/OrviGUI_" + name + ".log");
    if (moved) {
        WriteLogLine("Submission Logs moved to Logs OK :" + state_.ArchivedSession);
    } else {
        WriteLogLine("Submission Logs moved to Logs : " + state_.Str_Session + " :  failed ");
    }
    RemoveWhenEmpty(submission + "/Logs");
    RemoveWhenEmpty(submission);
    form_.SetText("Session", "Session : " + state_.Str_Session);
}

}  // namespace orvigui
