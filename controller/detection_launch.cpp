// The detection and apply launchers: the batch detector (Reprocess button and the session
// check) and the calibration applier (Plate Sky button and ApplyCalDetectInfo), with the swap
// of the applier's copy into the detection file's name.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/detections/applied_copy.h"
#include "common/detections/meteor_count_line.h"
#include "controller/exit_texts.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/detector_exit_texts.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

void LogDetectorEnd(int code) {
    WriteLogLine("spotterbatch terminated");
    const std::string text = station::DetectorExitText(code);
    WriteLogLine("spotterbatch exitcode : " + std::to_string(code));
    if (!text.empty()) WriteLogLine("spotterbatch exitcode : " + std::to_string(code) + text);
}

}  // namespace

int OrviGui::DetectorRun() {
    station::LaunchArguments arguments;
    arguments.Words("1 8 ").Whole(state_.CapturedSession);
    station::LaunchResult result = LaunchLocal("spotterbatch.exe", arguments, "spotterbatch.exe");
    if (!result.started) return result.exitCode;
    form_.SetText("ProgramStatus", "");
    LogDetectorEnd(result.exitCode);
    return result.exitCode;
}

// A file named as the night's detection file that does not begin with its count line (empty, or
// cut short by a detector that failed on a full disk) holds no night's tracks, and platesky's copy
// left by a run cut short is no night's file either (it sorts after the file it was made from):
// each is named in the log and never taken, checked, confirmed or sent as the night's file.
bool OrviGui::IsNightDetectionFile(const std::string& file) {
    if (common::detections::IsAppliedCopyName(AfterLastSlash(file))) {
        WriteLogLine("platesky's copy, no detection file of the night : " + file);
        return false;
    }
    if (common::detections::IsDetectionFile(file)) return true;
    WriteLogLine(file + " is no detection file (it does not begin with its Meteor Count line) : not taken");
    return false;
}

void OrviGui::FindDetectInfoFile() {
    std::vector<std::string> files;
    station::ListFiles(files, state_.ArchivedSession, "FTPdetectinfo_*.txt");
    for (const std::string& file : files) {
        WriteLogLine(file);
        if (Holds(AfterLastSlash(file), "Subset")) continue;
        if (IsNightDetectionFile(file)) state_.DetectInfoFile = file;
    }
    WriteLogLine("------------------");
    WriteLogLine("DetectInfoFile : " + state_.DetectInfoFile);
    form_.SetText("DetectInfoLabel", "DetectInfoFile : " + state_.DetectInfoFile);
}

// The applier writes its copy beside the file, "C" before ".txt". The copy replaces the file by
// one rename, and only after a run that ended well: a copy left by a failed run holds only the
// tracks written before the failure, and is removed so the file keeps every track.
void OrviGui::SwapAfterApplier(const std::string& file, int exitCode) {
    const std::string copy = common::detections::AppliedCopyPath(file);
    std::error_code exists;
    if (file.empty() || !std::filesystem::exists(copy, exists)) return;
    if (exitCode != 0) {
        os::RemoveFile(copy);
        WriteLogLine(copy + " removed : platesky ended with exit code " + std::to_string(exitCode) + ", " + file +
                     " kept as it was");
        return;
    }
    WriteLogLine("Renaming FTPDetectInfo");
    std::error_code ec;
    std::filesystem::rename(copy, file, ec);
    if (ec) {
        WriteLogLine(copy + " error : " + std::to_string(ec.value()) + " (" + ec.message() + ")");
    } else {
        WriteLogLine(copy + " renamed to " + file);
    }
}

void OrviGui::ReprocessClick() {
    if (const std::string problem = SessionFolderProblem(state_.CapturedSession, true); !problem.empty()) {
        Refuse("Not reprocessed", problem);
        return;
    }
    WriteLogLine("Reprocessing ArchivedSession : " + state_.ArchivedSession);
    DetectorRun();  // the exit code stays with this button
}

std::optional<std::string> OrviGui::ChooseDetectInfoFile() {
    for (;;) {
        std::optional<std::string> chosen =
            forms::OpenFileDialog("Open", state_.stationFolder, "DetectInfo files", "FTPdetectinfo_*.txt");
        if (chosen) {
            WriteLogLine("Manual selecting DetectInfo File : " + *chosen);
            return chosen;
        }
        forms::ShowMessage("Open file was cancelled");
        if (!forms::SomeoneAnswers()) return std::nullopt;  // nobody to choose: asking again would never end
    }
}

void OrviGui::PlateSkyClick() {
    WriteLogLine("---------PlateSkyClick------------");
    WriteLogLine("Starting platesky.exe");
    WriteLogLine("ExecuteFile : platesky.exe");
    std::optional<std::string> file = ChooseDetectInfoFile();
    if (!file) return;
    station::LaunchArguments arguments;
    arguments.Whole(*file);
    station::LaunchResult result = Launch("platesky.exe", arguments, "platesky.exe");
    if (!result.started) return;
    form_.SetText("ProgramStatus", "");
    WriteLogLine("platesky terminated");
    WriteLogLine("platesky exitcode : " + std::to_string(result.exitCode));
    SwapAfterApplier(*file, result.exitCode);
}

void OrviGui::ApplyCalDetectInfo() {
    form_.SetVisible("Test", true);
    WriteLogLine("-------procedure ApplyCalDetectInfo-----------");
    state_.ArchivedSession = ReplaceAllIgnoringCase(state_.CapturedSession, "CapturedFiles", "ArchivedFiles");
    WriteLogLine("ArchivedSession : " + state_.ArchivedSession);
    FindDetectInfoFile();
    if (state_.DetectInfoFile.empty()) {
        state_.Reply = forms::MessageDlg("No FTPdetectInfo found \r\nReprocess?", forms::DialogType::Confirmation,
                                         {forms::mrYes, forms::mrNo, forms::mrAbort}, forms::mrYes);
        if (state_.Reply == forms::mrAbort) return;
        if (state_.Reply == forms::mrYes) {
            WriteLogLine("Reprocessing ArchivedSession : " + state_.ArchivedSession);
            state_.ExitCode = DetectorRun();
        }
    }
    FindDetectInfoFile();
    if (state_.DetectInfoFile.empty()) {
        // Nothing to apply the calibrations to: the applier is not started.
        WriteLogLine("No FTPdetectinfo file in " + state_.ArchivedSession + " : platesky.exe not started");
        return;
    }
    WriteLogLine("Starting platesky.exe");
    station::LaunchArguments arguments;
    arguments.Whole(state_.DetectInfoFile);
    station::LaunchResult result = Launch("platesky.exe", arguments, "platesky.exe");
    if (!result.started) return;
    form_.SetText("ProgramStatus", "");
    WriteLogLine("platesky terminated");
    WriteLogLine("platesky exitcode : " + std::to_string(result.exitCode));
    SwapAfterApplier(state_.DetectInfoFile, result.exitCode);
}

}  // namespace orvigui
