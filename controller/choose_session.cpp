// The operator's choice of the session that the manual buttons act on: a captured session, or
// a packaged one below SubmissionFiles.
#include <sstream>

#include "controller/camera_list.h"
#include "controller/orvi_gui.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/listing.h"

namespace orvigui {

using station::WriteLogLine;

// Sets the camera list from the FF files of the given folder, points the log at this session's log
// file, and shows the list label.
void OrviGui::ReceivedCameras(const std::string& folder) {
    state_.Cameralist = CamerasOfFFfiles(folder);
    // The session's log: in its submission when it was packaged, else beside the station's
    // logs until then (a log in a folder not made yet would lose every line).
    const std::string name = SubmissionNameOf();
    const std::string packaged = SubmissionPath() + "/Logs";
    // The file name is the same in both places; only the folder differs, and the station's logs
    // folder is matched without regard to case.
    station::SetLogFileName(os::FolderExists(packaged)
                                   ? packaged + "/OrviGUI_" + name + ".log"
                                   : os::PathIgnoringCase(Station() + "logs") + "/OrviGUI_" + name + ".log");
    form_.SetText("Orvinumber", CameraListLabel(state_.Cameralist));
}

// Offers the captured session folders; a valid choice sets Str_Session and all three session paths
// together, then reloads the cameras from the captured folder.
void OrviGui::ChooseSessionClick() {
    WriteLogLine("------------------- ChooseSessionClick--------------");
    const std::vector<std::string> sessions = CapturedSessionFolders();
    std::string chosen;
    forms::InputCombo("Input Combo", "Choose a session", sessions, chosen);
    // A cancelled choice, or a folder not named as a session, keeps the session chosen before.
    const std::string kept = state_.Str_Session.empty() ? "no session" : "the session " + state_.Str_Session;
    if (chosen.empty()) {
        WriteLogLine("No session chosen: " + kept + " stays selected");
        return;
    }
    // Checked before any state changes, so a rejected name leaves every session path as it was.
    if (!station::IsSessionName(chosen)) {
        const std::string text = "The session folder \"" + chosen +
                                 "\" is not named YYYY_MM_DD_hh_mm_ss: it cannot be packaged; " + kept +
                                 " stays selected";
        WriteLogLine(text);
        form_.SetText("ProgramStatus", text);
        forms::MessageDlg(text, forms::DialogType::Warning, {forms::mrOk});
        return;
    }
    state_.Str_Session = chosen;
    state_.CapturedSession = Station() + "CapturedFiles/" + chosen;
    state_.ArchivedSession = Station() + "ArchivedFiles/" + chosen;
    state_.ConfirmedSession = Station() + "ConfirmedFiles/" + chosen;
    ReceivedCameras(state_.CapturedSession);
    form_.SetText("Session", "session : " + state_.Str_Session);
}

// Picks a folder below SubmissionFiles, rebuilds Str_Session from its name, and loads the cameras
// from the submission's own copy of the captured files.
void OrviGui::SubmittedSessionClick() {
    WriteLogLine("------------------- SubmittedSessionClick--------------");
    std::vector<std::string> submissions;
    station::ListSubfolders(Station() + "SubmissionFiles", submissions);
    std::string chosen;
    forms::InputCombo("Input Combo", "Choose a submission session", submissions, chosen);
    if (chosen.empty()) return;
    const std::string folder = Station() + "SubmissionFiles/" + chosen;
    WriteLogLine("LastDir : " + chosen);
    std::vector<std::string> parts;
    std::istringstream split(chosen);
    // Splits at every underscore; two underscores in a row give an empty part.
    for (std::string part; std::getline(split, part, '_');) parts.push_back(part);
    // Only a seven-part name is used, and its fourth part is dropped: "a_b_c_X_d_e_f" gives
    // "a_b_c_d_e_f".
    if (parts.size() == 7) {
        state_.Str_Session = parts[0] + "_" + parts[1] + "_" + parts[2] + "_" + parts[4] + "_" + parts[5] + "_" + parts[6];
    }
    WriteLogLine("Str_Session : " + state_.Str_Session);
    // Any other part count keeps the earlier Str_Session, so the paths below are then built from
    // it; only an empty Str_Session returns here.
    if (state_.Str_Session.empty()) return;
    state_.CapturedSession = Station() + "CapturedFiles/" + state_.Str_Session;
    state_.ArchivedSession = Station() + "ArchivedFiles/" + state_.Str_Session;
    state_.ConfirmedSession = Station() + "ConfirmedFiles/" + state_.Str_Session;
    const std::string captured = folder + "/CapturedFiles/" + state_.Str_Session;
    // Looks in the submission's CapturedFiles copy, not the station's folder that CapturedSession
    // names; that copy is what ReceivedCameras reads.
    if (os::ListFolder(captured, "FF_*.bin", os::ListWhat::Files).empty()) {
        forms::ShowMessage(captured + "\r\nNo video files found");
        return;
    }
    ReceivedCameras(captured);
    form_.SetText("Session", "Submission session : " + state_.Str_Session);
}

}  // namespace orvigui
