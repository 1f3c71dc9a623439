// The tool buttons of the ManualMode group: sky plots, clip reels, shower association,
// thumbnail sheets, the FF viewer and the operator's notes.
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "platform/forms/message_dialogs.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// The three lines after a tool's run.
void LogToolEnd(forms::Form& form, const std::string& program, int code) {
    WriteLogLine(program + " terminated");
    form.SetText("ProgramStatus", "");
    WriteLogLine(program + " exitcode : " + std::to_string(code));
}

}  // namespace

void OrviGui::SkyPlotClick() {
    WriteLogLine("--------------- Procedure SkyPlotClick -----------");
    station::LaunchResult result = Launch("SkyPlot.exe", station::LaunchArguments(), "SkyPlot.exe");
    if (result.started) LogToolEnd(form_, "SkyPlot.exe", result.exitCode);
}

void OrviGui::ClipReelClick() {
    WriteLogLine("--------------- Procedure ClipReelClick -----------");
    if (const std::string problem = SessionFolderProblem(state_.CapturedSession, false); !problem.empty()) {
        Refuse("Not started", problem);
        return;
    }
    std::string file = ConfirmedDetectInfo(state_.ConfirmedSession, "ConfirmedDetectInfo : ");
    if (file.empty()) {
        // The session was packaged: its confirmed folder is below the submission.
        state_.Str_Session = AfterLastSlash(state_.CapturedSession);
        WriteLogLine(state_.Str_Session);
        const std::string submission = SubmissionPath();
        WriteLogLine(submission);
        file = ConfirmedDetectInfo(submission + "/ConfirmedFiles/" + state_.Str_Session, "ConfirmedDetectInfo : ");
    }
    station::LaunchArguments arguments;
    arguments.Words("1 ").Whole(file);
    station::LaunchResult result = LaunchLocal("clipreel.exe", arguments, "clipreel.exe");
    if (result.started) LogToolEnd(form_, "clipreel.exe", result.exitCode);
}

void OrviGui::ShowerMatchClick() {
    WriteLogLine("---------ShowerMatchClick------------");
    WriteLogLine("Starting showermatch.exe");
    std::optional<std::string> file = ChooseDetectInfoFile();
    if (!file) return;
    station::LaunchArguments arguments;
    arguments.Whole(*file);
    station::LaunchResult result = Launch("showermatch.exe", arguments, "showermatch.exe");
    if (!result.started) return;
    form_.SetText("ProgramStatus", "");
    WriteLogLine("showermatch.exe terminated");
    WriteLogLine("showermatch.exe exitcode : " + std::to_string(result.exitCode));
}

void OrviGui::ThumbnailsClick() {
    WriteLogLine("----------ThumbnailsClick-----------");
    station::LaunchResult result = Launch("ffsheet.exe", station::LaunchArguments(), "ffsheet.exe");
    if (!result.started) return;
    WriteLogLine("ffsheet.exe terminated");
    // A sheet that was not made is not passed over in silence.
    const std::string ended = result.exitCode == 0 ? "" : "ffsheet.exe exitcode : " + std::to_string(result.exitCode);
    if (!ended.empty()) WriteLogLine(ended);
    form_.SetText("ProgramStatus", ended);
}

void OrviGui::SingleFileViewerClick() {
    WriteLogLine("--------------- Procedure SingleFileViewerClick -----------");
    station::LaunchResult result = Launch("binglance.exe", station::LaunchArguments(), "binglance.exe");
    if (result.started) LogToolEnd(form_, "binglance.exe", result.exitCode);
}

void OrviGui::UserNotablesClick() {
    if (const std::string problem = SessionFolderProblem(state_.ConfirmedSession, false); !problem.empty()) {
        Refuse("Not started", problem);
        return;
    }
    std::vector<std::string> notes;
    station::ListFiles(notes, state_.ConfirmedSession, "User_Notables*.txt");
    if (notes.empty()) {
        const std::string text = "No User_Notables file in " + state_.ConfirmedSession;
        WriteLogLine(text);
        forms::ShowMessage(text);
        return;
    }
    WriteLogLine("User_Notables : " + notes.front());
    station::LaunchResult result = Launch(notes.front(), station::LaunchArguments(), "User_Notables");
    if (!result.started) return;
    WriteLogLine("User_Notables terminated");
    WriteLogLine("User_Notables exitcode" + std::to_string(result.exitCode));
}

}  // namespace orvigui
