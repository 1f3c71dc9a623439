// The session check, the first step of the session pipeline: validation, detections, the
// automatic calibration update, the night's detection file, then every camera's calibration.
#include <filesystem>

#include "common/detections/meteor_count_line.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/events.h"
#include "base/listing.h"
#include "base/process.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// Yes is the default button; Abort ends CheckFTPDetectInfo.
int AskYesNoAbort(const std::string& text) {
    return forms::MessageDlg(text, forms::DialogType::Confirmation, {forms::mrYes, forms::mrNo, forms::mrAbort},
                             forms::mrYes);
}

}  // namespace

// Runs the check in a fixed order: the validator unless ValidationLog.txt exists, a reset of the
// per-session state, re-detection of an empty archive, AutoCal when its log is missing, the search
// for the detection file, then CheckCamera for each camera and the second pass. Each Abort returns
// at once.
void OrviGui::CheckFTPDetectInfo() {
    const std::string station = Station();
    WriteLogLine("-------procedure CheckFTPDetectInfo-----------");
    form_.SetText("ProgramStatus", "Checking FTPDetectInfo");

    // The FF validator, started directly and waited for (the window is not serviced).
    if (os::FileExists(state_.CapturedSession + "/ValidationLog.txt")) {
        WriteLogLine("-----Detecting bad files already executed------");
    } else {
        WriteLogLine("-----Detecting bad files------");
        WriteLogLine("ExecuteFile : binaudit.exe");
        WriteLogLine("ParamString : " + state_.CapturedSession);
        WriteLogLine("StartInString : " + state_.stationFolder);
        std::string why;
        os::Process validator;
        station::LaunchArguments arguments;
        arguments.Whole(state_.CapturedSession);
        if (station::StartLaunchedProgram("binaudit.exe", arguments, state_.stationFolder, validator, &why)) {
            // The wait has no limit; a wait that gives no code stores kNotStartedExitCode, the
            // same value as a failed start.
            state_.ExitCode = validator.Wait(os::kInfinite).value_or(station::kNotStartedExitCode);
        } else {
            WriteLogLine("Error starting binaudit.exe!");
            WriteLogLine(why);
            state_.ExitCode = station::kNotStartedExitCode;
        }
    }

    state_.DetectInfoFile.clear();
    form_.SetVisible("Test", true);
    form_.SetText("Test", "");
    // Reset after the validator, so the validator's code never reaches the later tests that need
    // 0.
    state_.ExitCode = 99;
    state_.NotCalibrated = false;
    // Swaps the folder name without regard to case, so ".../capturedfiles/S" becomes
    // ".../ArchivedFiles/S".
    state_.ArchivedSession = ReplaceAllIgnoringCase(state_.CapturedSession, "CapturedFiles", "ArchivedFiles");
    WriteLogLine("CapturedSession : " + state_.CapturedSession);
    WriteLogLine("ArchivedSession : " + state_.ArchivedSession);
    // A fresh list for this check; CheckCamera appends to it through the optional, which must hold
    // a value by then.
    state_.CalLineList.emplace();
    // Cleared so the second pass cannot compare against start times from an earlier session.
    state_.CameraStartTimes.clear();

    // The archive: re-detect when it holds nothing.
    if (station::CountArchivedFilesInFolder(state_.ArchivedSession) == 0) {
        WriteLogLine("No ArchivedSession found or no files in the folder : " + state_.ArchivedSession);
        state_.Reply = AskYesNoAbort("No Archived Folder found \r\nReprocess?");
        if (state_.Reply == forms::mrAbort) return;
        if (state_.Reply == forms::mrYes) {
            WriteLogLine("Reprocessing ArchivedSession : " + state_.ArchivedSession);
            // Calibrate and ApplyCalDetectInfo, with camcal "-1" for the whole session, follow
            // only a detector run that returned 0.
            state_.ExitCode = DetectorRun();
            if (state_.ExitCode == 0) {
                state_.camcal = "-1";
                WriteLogLine("camcal : -1");
                Calibrate();
                ApplyCalDetectInfo();
            }
        }
        if (state_.Reply == forms::mrAbort) return;
    }

    // The automatic calibration update.
    if (!os::FileExists(state_.CapturedSession + "/AutoCalUpdate.log")) {
        WriteLogLine("No AutoCalUpdate found");
        state_.Reply = AskYesNoAbort("No Calibration executed for " + state_.CapturedSession + "\r\nRun AutoCal?");
        if (state_.Reply == forms::mrAbort) return;
        if (state_.Reply == forms::mrYes) {
            WriteLogLine("Running Calibration");
            state_.camcal = "-1";
            WriteLogLine("camcal : -1");
            Calibrate();
            ApplyCalDetectInfo();
        }
        if (state_.Reply == forms::mrAbort) return;
    }

    // The night's detection file.
    FindDetectInfoFile();
    if (state_.DetectInfoFile.empty()) {
        state_.Reply = AskYesNoAbort("No FTPdetectInfo found \r\nReprocess?");
        if (state_.Reply == forms::mrAbort) return;
        if (state_.Reply == forms::mrYes) {
            WriteLogLine("Reprocessing ArchivedSession : " + state_.ArchivedSession);
            state_.ExitCode = DetectorRun();
        }
    }
    // Searched again because a reprocess may have created the file; without one the result is
    // unchanged.
    FindDetectInfoFile();
    if (!state_.DetectInfoFile.empty()) {
        std::string line;
        station::FindLineInFile(state_.DetectInfoFile, common::detections::kMeteorCountKey, line);
        if (!line.empty()) {
            std::string count = common::detections::MeteorCountText(line);
            // Keeps the text before the first '=', or all of it when there is none.
            count = count.substr(0, count.find('='));
            WriteLogLine("Archived Detections : " + count);
            form_.SetText("ArchivedDetections", "Archived Detections : " + count);
            form_.SetText("ConfirmedDetections", "Confirmed Detections : No Confirmation executed");
        }
    }

    // Every camera, then the second pass over the results.
    bool thumbnailsBuilt = false;
    for (size_t j = 0; j < state_.Cameralist.size(); ++j) {
        // The first camera that returns false ends the check, and the second pass is then skipped.
        if (!CheckCamera(j, thumbnailsBuilt)) return;
    }
    CheckCalibrationResults();
}

}  // namespace orvigui
