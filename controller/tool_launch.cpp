// The tool buttons of the ManualMode group: sky plots, clip reels, shower association,
// thumbnail sheets, the FF viewer and the operator's notes.
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

}  // namespace

void OrviGui::ShowToolEnd(const std::string& program, const std::string& caption, int code) {
    WriteLogLine(program + " terminated");
    // A tool that failed is not passed over in silence: the status says so until the next press.
    const std::string ended = code == 0 ? std::string() : caption + " ended with exit code " + std::to_string(code);
    form_.SetText("ProgramStatus", ended);
    WriteLogLine(program + " exitcode : " + std::to_string(code));
    if (!ended.empty()) WriteLogLine(ended);
}

void OrviGui::SkyPlotClick() {
    WriteLogLine("--------------- Procedure SkyPlotClick -----------");
    station::LaunchResult result = Launch("SkyPlot.exe", station::LaunchArguments(), "SkyPlot.exe");
    if (result.started) ShowToolEnd("SkyPlot.exe", "Sky Plot", result.exitCode);
}

void OrviGui::ClipReelClick() {
    WriteLogLine("--------------- Procedure ClipReelClick -----------");
    if (const std::string problem = SessionFolderProblem(state_.CapturedSession, false); !problem.empty()) {
        Refuse("Not started", problem);
        return;
    }
    // A session whose folders are all gone (working and packaged) has no detection file to make
    // movies of: clipreel would only ask for one.
    const std::string session = AfterLastSlash(state_.CapturedSession);
    const std::string packaged =
        state_.Cameralist.empty()
            ? std::string()
            : Station() + "SubmissionFiles/" + station::SubmissionName(session, state_.Cameralist.front());
    std::string lookedFor;
    bool found = false;
    for (const std::string& folder : {state_.CapturedSession, state_.ConfirmedSession, packaged}) {
        if (folder.empty()) continue;
        lookedFor += (lookedFor.empty() ? "" : ", ") + folder;
        found = found || os::FolderExists(folder);
    }
    if (!found) {
        Refuse("Not started", "There is no folder of the session " + session + " (looked for " + lookedFor + ")");
        return;
    }
    std::string file = ConfirmedDetectInfo(state_.ConfirmedSession, "ConfirmedDetectInfo : ");
    if (file.empty()) {
        // The session was packaged: its confirmed folder is below the submission.
        state_.Str_Session = session;
        WriteLogLine(state_.Str_Session);
        const std::string submission = SubmissionPath();
        WriteLogLine(submission);
        file = ConfirmedDetectInfo(submission + "/ConfirmedFiles/" + state_.Str_Session, "ConfirmedDetectInfo : ");
    }
    station::LaunchArguments arguments;
    arguments.Words("1 ").Whole(file);
    station::LaunchResult result = LaunchLocal("clipreel.exe", arguments, "clipreel.exe");
    if (result.started) ShowToolEnd("clipreel.exe", "Clip Reel", result.exitCode);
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
    if (!result.started) return;
    WriteLogLine("binglance.exe terminated");
    form_.SetText("ProgramStatus", "");
    WriteLogLine("binglance.exe exitcode : " + std::to_string(result.exitCode));
}

void OrviGui::UserNotablesClick() {
    // The confirmed folder is known once the session was chosen or reviewed; the session that
    // the start-up selected has none yet, and its notes are where a review would have left them.
    const std::string confirmed = !state_.ConfirmedSession.empty() || state_.Str_Session.empty()
                                      ? state_.ConfirmedSession
                                      : Station() + "ConfirmedFiles/" + state_.Str_Session;
    if (const std::string problem = SessionFolderProblem(confirmed, false); !problem.empty()) {
        Refuse("Not started", problem);
        return;
    }
    // A packaged session's review went with it into its submission, where Clip Reel looks too.
    const std::string session = AfterLastSlash(confirmed);
    const std::string submissionName =
        state_.Cameralist.empty() ? std::string() : station::SubmissionName(session, state_.Cameralist.front());
    const std::string packaged =
        submissionName.empty() ? std::string()
                               : Station() + "SubmissionFiles/" + submissionName + "/ConfirmedFiles/" + session;
    std::string reviewed;
    std::vector<std::string> notes;
    for (const std::string& folder : {confirmed, packaged}) {
        if (folder.empty() || !os::FolderExists(folder)) continue;
        if (reviewed.empty()) reviewed = folder;
        station::ListFiles(notes, folder, "User_Notables*.txt");
        if (!notes.empty()) {
            reviewed = folder;
            break;
        }
    }
    if (reviewed.empty()) {
        const std::string text = "No review yet of the session " + session + ": there is no folder " + confirmed +
                                 (packaged.empty() ? "" : " nor " + packaged);
        WriteLogLine(text);
        forms::ShowMessage(text);
        return;
    }
    if (notes.empty()) {
        const std::string text = "No User_Notables file in " + reviewed;
        WriteLogLine(text);
        forms::ShowMessage(text);
        return;
    }
    if (reviewed == packaged) {
        // The next FTP press zips the packaged session anew with its notes as they are then; a zip
        // made before does not carry what is typed now, and the operator is told so first.
        auto named = [](const std::vector<std::string>& zips) {
            std::string names;
            for (const std::string& zip : zips) names += (names.empty() ? "" : ", ") + zip;
            return names;
        };
        const std::vector<std::string> sent = station::SubmissionZips(Station() + "Transmitted", submissionName);
        const std::vector<std::string> waiting = station::SubmissionZips(Station() + "Submitted", submissionName);
        std::string made;
        if (!sent.empty()) made = named(sent) + (sent.size() == 1 ? " was sent" : " were sent");
        if (!waiting.empty()) {
            made += (made.empty() ? "" : "; ") + named(waiting) + (waiting.size() == 1 ? " waits" : " wait") +
                    " in Submitted to be sent";
        }
        if (!made.empty()) {
            const std::string text = "The zip of " + submissionName + " is made already (" + made +
                                     "): what is typed in these notes now is not in it and goes out only in a "
                                     "new zip, made by the next FTP press";
            WriteLogLine(text);
            forms::MessageDlg(text, forms::DialogType::Information, {forms::mrOk});
        }
    }
    WriteLogLine("User_Notables : " + notes.front());
    station::LaunchResult result = Launch(notes.front(), station::LaunchArguments(), "User_Notables");
    if (!result.started) return;
    WriteLogLine("User_Notables terminated");
    WriteLogLine("User_Notables exitcode" + std::to_string(result.exitCode));
}

}  // namespace orvigui
