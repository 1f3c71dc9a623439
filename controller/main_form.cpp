/*
 * Builds the operator's window and connects its buttons to the controller's handlers. BuildForm
 * adds nine empty labels, two progress bars, three session buttons and a ManualMode group of
 * twenty buttons. Only then does BindHandlers run, so every name it binds already names a button
 * on the form. The Manual button toggles the group, which starts hidden along with both progress
 * bars and Label3.
 */
#include "controller/orvi_gui.h"
#include <utility>


namespace orvigui {

// The form of the station operator: status labels on the left, the session buttons and the
// ManualMode group on the right. Layout is ours; names, captions and what is hidden at start are
// the form's.
void OrviGui::BuildForm() {
    for (const char* label : {"OrviDir", "Orvinumber", "Session", "DetectInfoLabel", "ArchivedDetections",
                              "ConfirmedDetections", "ProgramStatus", "Test", "Label3"}) {
        form_.AddLabel(label, "");
    }
    form_.AddProgressBar("ProgressBar1");
    form_.AddProgressBar("AbProgressBar1");
    // FullAuto and oneSession get an empty action here. BindHandlers gives them theirs.
    form_.AddButton("FullAuto", "FullAuto", {});
    form_.AddButton("oneSession", "1 session", {});
    // Manual is the one button whose action is set at creation; it is absent from BindHandlers'
    // table.
    form_.AddButton("Manual", "ManualMode", [this] { ManualClick(); });
    form_.AddGroup("ManualMode", "ManualMode");
    const char* manual[][2] = {
        {"AutoCal", "Auto Cal"},
        {"NudgeCal", "Nudge Cal"},
        {"ManCal", "Man Cal"},
        {"PlateSky", "Plate Sky"},
        {"Reprocess", "Reprocess"},
        {"ConfirmationExe", "Confirmation"},
        {"Submission", "Move To Submission"},
        {"SubmittedSession", "Choose Submitted Session"},
        {"MoveToWorkingDir", "Move To WorkingDir"},
        {"ChooseSession", "Choose Session"},
        {"FTP", "FTP"},
        {"ArchiveZip", " Archive Old Sessions"},
        {"CaptureAndDetect", "CaptureAndDetect"},
        {"Eyepiece", "Eyepiece"},
        {"UserNotables", "User Notables"},
        {"Thumbnails", "Thumbnails"},
        {"SkyPlot", "Sky Plot"},
        {"ClipReel", "Clip Reel"},
        {"SingleFileViewer", "SingleFileViewer"},
        {"ShowerMatch", "ShowerMatch"},
    };
    // Each row is a control name and its caption. The last argument puts the button inside the
    // ManualMode group.
    for (const auto& button : manual) form_.AddButton(button[0], button[1], {}, "ManualMode");
    BindHandlers();
    // Hiding comes after building and binding: the group's twenty buttons stay out of sight until
    // the first Manual press.
    for (const char* hidden : {"ProgressBar1", "AbProgressBar1", "Label3", "ManualMode"}) form_.SetVisible(hidden, false);
}

// Reads the current visibility and sets its opposite, so each press flips the group and two
// presses restore it.
void OrviGui::ManualClick() { form_.SetVisible("ManualMode", !form_.Visible("ManualMode")); }

}  // namespace orvigui

namespace orvigui {

void OrviGui::BindHandlers() {
    // Pairs the control names from BuildForm with member-function pointers, one row per button: 22
    // rows, every button but Manual.
    const std::pair<const char*, void (OrviGui::*)()> handlers[] = {
        {"FullAuto", &OrviGui::FullAutoClick},
        {"oneSession", &OrviGui::oneSessionClick},
        {"AutoCal", &OrviGui::AutoCalClick},
        {"NudgeCal", &OrviGui::NudgeCalClick},
        {"ManCal", &OrviGui::ManCalClick},
        {"PlateSky", &OrviGui::PlateSkyClick},
        {"Reprocess", &OrviGui::ReprocessClick},
        {"ConfirmationExe", &OrviGui::ConfirmationExeClick},
        {"Submission", &OrviGui::SubmissionClick},
        {"SubmittedSession", &OrviGui::SubmittedSessionClick},
        {"MoveToWorkingDir", &OrviGui::MoveToWorkingDirClick},
        {"ChooseSession", &OrviGui::ChooseSessionClick},
        {"FTP", &OrviGui::FTPClick},
        {"ArchiveZip", &OrviGui::ArchiveZipClick},
        {"CaptureAndDetect", &OrviGui::CaptureAndDetectClick},
        {"Eyepiece", &OrviGui::EyepieceClick},
        {"UserNotables", &OrviGui::UserNotablesClick},
        {"Thumbnails", &OrviGui::ThumbnailsClick},
        {"SkyPlot", &OrviGui::SkyPlotClick},
        {"ClipReel", &OrviGui::ClipReelClick},
        {"SingleFileViewer", &OrviGui::SingleFileViewerClick},
        {"ShowerMatch", &OrviGui::ShowerMatchClick},
    };
    for (const auto& [name, handler] : handlers) {
        // The pointer is copied into a plain variable because a C++17 lambda cannot capture a
        // structured binding.
        auto member = handler;
        form_.SetHandler(name, [this, member] { (this->*member)(); });
    }
}

}  // namespace orvigui
