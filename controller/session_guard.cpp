// What the handlers that act on "the session" need of it before they touch a folder: a chosen
// session whose name is a session folder's ("YYYY_MM_DD_hh_mm_ss") and whose folder is there.
// Without one they refuse, with a message: paths built from an empty or odd name would name
// CapturedFiles, ArchivedFiles or SubmissionFiles whole, or a garbled submission.
#include "common/station/capture_runs.h"
#include "common/station/captured_folder_names.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

namespace {

// An empty name is checked before IsSessionName, so the message reads "No session chosen" rather
// than quoting an empty name. The empty result means the name is fine.
std::string NameProblem(const std::string& session) {
    if (session.empty()) return "No session chosen";
    if (!station::IsSessionName(session)) {
        return "The session folder \"" + session + "\" is not named YYYY_MM_DD_hh_mm_ss";
    }
    return {};
}

}  // namespace

// Only the chosen name is checked here, nothing on disk, so it can run before any folder is looked
// at.
std::string OrviGui::SessionNameProblem() const { return NameProblem(state_.Str_Session); }

// Only the last path component is name-checked, so ".../CapturedFiles/2019_04_21_22_01_12" passes
// whatever the parents are called. With mustExist false, the folder is never looked for on disk.
std::string OrviGui::SessionFolderProblem(const std::string& folder, bool mustExist) const {
    if (std::string problem = NameProblem(AfterLastSlash(folder)); !problem.empty()) return problem;
    if (mustExist && !os::FolderExists(folder)) return "There is no session folder " + folder;
    return {};
}

// The captured folder is looked for only after the name passes. When it is missing,
// SubmissionPath() is consulted only if a camera is listed, to add where the session went.
std::string OrviGui::WorkingSessionProblem() const {
    if (std::string problem = SessionNameProblem(); !problem.empty()) return problem;
    const std::string captured = Station() + "CapturedFiles/" + state_.Str_Session;
    if (os::FolderExists(captured)) return {};
    std::string problem = "There is no session folder " + captured;
    if (!state_.Cameralist.empty() && os::FolderExists(SubmissionPath())) {
        problem += "; the session is packaged already in " + SubmissionPath();
    }
    return problem;
}

// Returns empty when LiveCaptureRuns finds no run in the session's CapturedFiles folder. The name
// is not checked here, so callers check it first.
std::string OrviGui::CaptureProblem(const std::string& session) const {
    if (common::station::LiveCaptureRuns(Station() + "CapturedFiles/" + session + "/").empty()) return {};
    return "The session " + session + " is still being captured";
}

// The first problem found wins, in this order: working folder, live capture, camera.
std::string OrviGui::PackagingProblem() const {
    if (std::string problem = WorkingSessionProblem(); !problem.empty()) return problem;
    if (std::string problem = CaptureProblem(state_.Str_Session); !problem.empty()) return problem;
    if (state_.Cameralist.empty()) return "No camera for the session " + state_.Str_Session;
    return {};
}

// A packaged session needs no CapturedFiles folder. It needs a good name, a camera and an existing
// submission folder.
std::string OrviGui::PackagedSessionProblem() const {
    if (std::string problem = SessionNameProblem(); !problem.empty()) return problem;
    if (state_.Cameralist.empty()) return "No camera for the session " + state_.Str_Session;
    if (!os::FolderExists(SubmissionPath())) {
        return "The session " + state_.Str_Session + " is not packaged: there is no folder " + SubmissionPath();
    }
    return {};
}

// Returns bare folder names in the order ListSubfolders gives them, without the ones
// IsSnapshotFolderName accepts.
std::vector<std::string> OrviGui::CapturedSessionFolders() const {
    std::vector<std::string> folders, sessions;
    station::ListSubfolders(Station() + "CapturedFiles", folders);
    for (const std::string& name : folders)
        if (!common::station::IsSnapshotFolderName(name)) sessions.push_back(name);
    return sessions;
}

// Each odd name gets its own log line, and all of them are joined into one status text. For
// example, a and b give "\"a\", \"b\"". The status is left untouched when every name passes.
void OrviGui::WarnOfOddSessionFolders() {
    std::string odd;
    for (const std::string& name : state_.SessionList) {
        if (station::IsSessionName(name)) continue;
        station::WriteLogLine("The session folder \"" + name +
                              "\" is not named YYYY_MM_DD_hh_mm_ss: it is listed but cannot be packaged");
        odd += (odd.empty() ? "" : ", ") + ("\"" + name + "\"");
    }
    if (!odd.empty()) {
        form_.SetText("ProgramStatus", "Not named YYYY_MM_DD_hh_mm_ss, cannot be packaged : " + odd);
    }
}

// The same text goes to the log, the status field and an error dialog. It always returns false, so
// a bool handler can return the call directly.
bool OrviGui::Refuse(const std::string& what, const std::string& problem) {
    const std::string text = what + " : " + problem;
    station::WriteLogLine(text);
    form_.SetText("ProgramStatus", text);
    forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    return false;
}

}  // namespace orvigui
