// The session check's camera passes: each camera's CAL file against its own FF times, the
// thumbnails, nudge and manual calibrations offered for a camera whose CAL file predates the
// night, and the second pass that reports what is still not calibrated.
#include <optional>

#include "controller/camera_list.h"
#include "controller/name_times.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/calibration_summary.h"
#include "lib/station/ini_keys.h"
#include "lib/station/launch.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// Yes is the default button; the callers treat mrAbort as the end of the whole check.
int AskYesNoAbort(const std::string& text) {
    return forms::MessageDlg(text, forms::DialogType::Confirmation, {forms::mrYes, forms::mrNo, forms::mrAbort},
                             forms::mrYes);
}

// The last line of the detection file holding the key; empty when none (or no file).
std::string LineOf(const std::string& file, const std::string& key) {
    std::string line;
    // FindLineInFile runs only for a named file that exists, so a missing or unnamed file gives
    // empty text.
    if (!file.empty() && os::FileExists(file)) station::FindLineInFile(file, key, line);
    return line;
}

// A CAL line, and whether it was found by the old three-digit key, which CalLineTime needs to read
// the line's time.
struct CalLine {
    std::string line;
    bool oldForm = false;
};

// The camera's own CAL line: "CAL_" + six digits, else the old "CAL" + three digits. Each
// search is logged; a camera without a line of its own gets none (never another camera's).
CalLine FindCalLine(const std::string& detectInfoFile, const std::string& camera) {
    const std::string c6 = PadCamera(camera);
    CalLine found;
    WriteLogLine("calSearch : CAL_" + c6);
    found.line = LineOf(detectInfoFile, "CAL_" + c6);
    WriteLogLine("Str_Line : " + found.line);
    if (found.line.empty()) {
        // For six-digit text such as "000123", the old key is "CAL123".
        const std::string key = "CAL" + (camera.size() > 3 ? camera.substr(3, 3) : std::string());
        WriteLogLine("calSearch : " + key);
        found.line = LineOf(detectInfoFile, key);
        WriteLogLine("Str_Line : " + found.line);
        // oldForm is set whenever the first search fails, even when the second finds nothing;
        // callers test for an empty line first.
        found.oldForm = true;
    }
    return found;
}

// Joins with CRLF and adds no break before the first line: "" and "a" give "a".
std::string AppendLine(const std::string& text, const std::string& line) {
    return text + (text.empty() ? "" : "\r\n") + line;
}

}  // namespace

// Checks camera j: finds its CAL line, takes the times of its first and last FF file, and, when
// the calibration predates the first FF file, offers thumbnails, a nudge update and a manual
// calibration. Returns false to stop the camera loop (no CAL line, or Abort) and true otherwise.
// thumbnailsBuilt is shared across calls, so ffsheet runs at most once per check.
bool OrviGui::CheckCamera(size_t j, bool& thumbnailsBuilt) {
    const std::string c = state_.Cameralist[j];
    const std::string c6 = PadCamera(c);
    WriteLogLine("j : " + std::to_string(j));
    WriteLogLine("Cameralist[j] : " + c);
    const std::string checking = "Checking FTPDetectInfo : Camera " + c + " calibrated?";
    form_.SetText("ProgramStatus", checking);
    WriteLogLine(checking);
    // Cleared for each camera, so the AutoCalfile tests below cannot see a value left by an
    // earlier camera.
    state_.AutoCalfile.clear();
    state_.ManCalfile.clear();

    CalLine cal = FindCalLine(state_.DetectInfoFile, c);
    if (cal.line.empty()) {
        const std::string text = "No detections in ArchivedFolder for camera " + c;
        WriteLogLine(text);
        forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
        // The caller stops at the first false, so one camera without a CAL line ends the check for
        // every camera after it.
        return false;
    }
    // CalLineList is created by CheckFTPDetectInfo before its camera loop, so CheckCamera must not
    // run before that.
    state_.CalLineList->push_back(cal.line);
    const int64_t calTime = CalLineTime(cal.line, cal.oldForm);

    WriteLogLine("camera to Search  for binfiles: " + c6);
    std::vector<std::string> ffFiles;
    // Front and back supply the start and end times, so the listing's order decides them.
    station::ListFiles(ffFiles, state_.CapturedSession, "FF_" + c6 + "*.bin");
    if (ffFiles.empty()) {
        WriteLogLine("No FF files of camera " + c6 + " in " + state_.CapturedSession);
        // A camera with a CAL line but no FF files is passed over, not a reason to stop; it gets
        // no entry in CameraStartTimes, so the second pass skips it too.
        return true;
    }
    const std::string first = AfterLastSlash(ffFiles.front()), last = AfterLastSlash(ffFiles.back());
    WriteLogLine("First Bin file : " + first);
    WriteLogLine("DateString : " + FFDateString(first));
    state_.StartDateTime = FFNameTime(first);
    WriteLogLine("Last Bin file : " + last);
    WriteLogLine("DateString : " + FFDateString(last));
    state_.EndDateTime = FFNameTime(last);
    // Stored per camera, because StartDateTime is overwritten by the next camera and
    // CheckCalibrationResults needs each camera's own start.
    state_.CameraStartTimes[c] = state_.StartDateTime;

    // The CAL time is earlier than the first FF time, so the calibration predates the night: with
    // start 1000 and CAL 900 the camera counts as not calibrated; equal times do not count.
    if (state_.StartDateTime > calTime) {
        state_.NotCalibrated = true;
        WriteLogLine("Calfile before Start!!! ");
        WriteLogLine("Camera " + c + " NOT Calibrated");

        state_.Reply = AskYesNoAbort("Show weather thumbnails for camera " + c + " ? (No calibration)");
        if (state_.Reply == forms::mrAbort) return false;
        if (state_.Reply == forms::mrYes) {
            // ffsheet builds sheets for the whole session, so it runs for the first camera that
            // asks; the flag is set even when the launch failed.
            if (!thumbnailsBuilt) {
                WriteLogLine("Building ThumbNails");
                station::LaunchArguments arguments;
                arguments.Whole(state_.CapturedSession).Words(" 4 35");
                station::LaunchResult result = Launch("ffsheet.exe", arguments, "ffsheet.exe");
                if (result.started) {
                    WriteLogLine("ffsheet terminated");
                    form_.SetText("ProgramStatus", "");
                    WriteLogLine("ffsheet exitcode" + std::to_string(result.exitCode));
                }
                thumbnailsBuilt = true;
            }
            std::vector<std::string> sheets;
            // Shows the first bitmap whose name contains the camera text as listed.
            station::ListFiles(sheets, state_.CapturedSession, "*" + c + "*.bmp");
            if (!sheets.empty()) {
                WriteLogLine("Thumbnails to display : " + sheets.front());
                if (!station::OpenWithDesktop(sheets.front(), state_.stationFolder)) {
                    WriteLogLine("No program to show " + sheets.front());
                }
            }
        }

        state_.Reply = AskYesNoAbort("Perform NudgeUpdate " + c + " ? (No calibration)");
        if (state_.Reply == forms::mrAbort) return false;
        if (state_.Reply == forms::mrYes) NudgeUpdate(c);

        // The manual calibration, unless the nudge and the update that followed it succeeded:
        // then the camera is calibrated and nothing may undo the update's result.
        if (state_.AutoCalfile.empty()) {
            // The manual step's Calibrate and the later ApplyCalDetectInfo both need ExitCode 0,
            // so this 99 holds them back unless something resets it in between.
            state_.ExitCode = 99;
            state_.Reply = AskYesNoAbort("Perform manual calibration " + c + " ? (No calibration)");
            if (state_.Reply == forms::mrAbort) return false;
            if (state_.Reply == forms::mrYes) {
                WriteLogLine("Execute Manual Calibration");
                station::LaunchArguments arguments;
                // platefit gets the camera text, a blank, then the station's Cal folder as one
                // argument.
                arguments.Whole(c).Words(" ").Whole(Station() + "Cal");
                station::LaunchResult result = Launch("platefit.exe", arguments, "platefit.exe");
                if (result.started) {
                    WriteLogLine("platefit.exe terminated");
                    form_.SetText("ProgramStatus", "");
                    WriteLogLine("platefit.exe exitcode" + std::to_string(result.exitCode));
                }
                // camcal names the single camera, as in NudgeUpdate; CheckFTPDetectInfo sets "-1"
                // before its session-wide calls.
                state_.camcal = c;
                if (state_.ExitCode == 0) {
                    // The newest Cal_*.txt after platefit is taken as the manual result.
                    station::NewestFile(Station() + "Cal", "Cal_*.txt", state_.ManCalfile);
                    WriteLogLine("Last Cal File after platefit: " + state_.ManCalfile);
                    WriteLogLine("camcal : " + c);
                    Calibrate();
                }
            }
        }
    }

    // CAL files that the automatic update superseded drop out of later searches; only after an
    // update that succeeded, since otherwise they are the camera's only good calibration.
    WriteLogLine("NudgeCalfile : " + state_.NudgeCalfile);
    WriteLogLine("ManCalfile : " + state_.ManCalfile);
    WriteLogLine("AutoCalfile : " + state_.AutoCalfile);
    if (!state_.AutoCalfile.empty()) {
        // Nudge results get ".nudge" and manual ones ".man"; a name equal to AutoCalfile is kept
        // because it is the update's own output.
        for (const auto& [name, ending] : {std::pair{state_.NudgeCalfile, ".nudge"}, std::pair{state_.ManCalfile, ".man"}}) {
            if (name.empty() || name == state_.AutoCalfile || !os::FileExists(Station() + "Cal/" + name)) continue;
            // No existing target file is overwritten; a failed rename is only logged.
            if (os::RenameFileNoReplace(Station() + "Cal/" + name, Station() + "Cal/" + name + ending)) {
                WriteLogLine(name + " renamed to " + name + ending);
            } else {
                WriteLogLine(name + " error : " + name + ending);
            }
        }
    }

    // The calibration is applied to the detection file only for a camera found uncalibrated whose
    // ExitCode reached 0; the flag is then cleared for the next camera.
    if (state_.ExitCode == 0 && state_.NotCalibrated) {
        WriteLogLine("Calibration ok, performing apply2DetectInfo");
        ApplyCalDetectInfo();
        state_.NotCalibrated = false;
    }
    // Strict on both sides: with start 100 and end 200, a CAL time of 150 is reported, but 100 or
    // 200 reports nothing.
    if (state_.StartDateTime < calTime && calTime < state_.EndDateTime) {
        const std::string text = "Camera " + c + " Calibrated";
        form_.SetText("Test", text);
        WriteLogLine(text);
    }
    return true;
}

// Runs platetweak on the Cal folder and looks in NudgeCalUpdate.log for this camera's summary
// among the lines this run added. On flag "0" it records the newest Cal file as NudgeCalfile,
// calls Calibrate and returns true. It returns false when the log is missing, holds no line for
// the camera, or shows another flag.
bool OrviGui::NudgeUpdate(const std::string& c) {
    WriteLogLine("executing NudgeUpdate");
    const std::string nudgeLog = state_.CapturedSession + "/NudgeCalUpdate.log";
    // Only the lines this run adds count: the log grows from night to night.
    size_t before = os::FileExists(nudgeLog) ? station::ReadTextLines(nudgeLog).size() : 0;
    station::LaunchArguments arguments;
    // The two numbers go as words; the Cal folder goes as one argument.
    arguments.Words("50 2.0 ").Whole(Station() + "Cal");
    station::LaunchResult result = Launch("platetweak.exe", arguments, "platetweak.exe");
    if (result.started) {
        WriteLogLine("platetweak.exe terminated");
        form_.SetText("ProgramStatus", "");
        WriteLogLine("platetweak.exe exitcode : " + std::to_string(result.exitCode));
    }
    if (!os::FileExists(nudgeLog)) {
        WriteLogLine("No NudgeCalUpdate.log found");
        return false;
    }
    std::vector<std::string> lines = station::ReadTextLines(nudgeLog);
    // A log now shorter than before was rewritten by this run, so every line is new: 40 lines
    // before and 12 now means the search starts at 0.
    if (lines.size() < before) before = 0;  // the log was started anew
    std::optional<station::NudgeSummary> found = station::LastNudgeSummary(lines, before, c);
    if (!found) {
        WriteLogLine("No NudgeCalUpdate line for camera " + c + " from this run");
        return false;
    }
    WriteLogLine(found->line);
    WriteLogLine(found->collapsed);
    std::string test = form_.Text("Test");
    // Any flag other than the text "0" counts as a failure; this message is added after a CRLF
    // even when Test was empty.
    if (found->flag != "0") {
        form_.SetText("Test", test + "\r\nCamera " + found->camera + " NOT Calibrated (NudgeUpdate)");
        return false;
    }
    test = AppendLine(test, "Camera " + found->camera + " Pre-Calibrated (NudgeUpdate)");
    form_.SetText("Test", test);
    WriteLogLine(test);
    state_.camcal = c;
    WriteLogLine("camcal : " + c);
    // The newest Cal_*.txt after the run becomes NudgeCalfile, which CheckCamera renames to
    // ".nudge" once an automatic update has succeeded.
    station::NewestFile(Station() + "Cal", "Cal_*.txt", state_.NudgeCalfile);
    WriteLogLine("Last Cal File after Nudge: " + state_.NudgeCalfile);
    Calibrate();
    return true;
}

// The second pass over every camera: re-reads its CAL line and compares the line's time with the
// camera's first FF time saved by CheckCamera. When the calibration still predates that time, the
// camera is marked NOT Calibrated in Test and a message is shown.
void OrviGui::CheckCalibrationResults() {
    WriteLogLine("checking result of calibration");
    // Declared outside the loop, but it is read only for a camera whose own CAL line was found.
    int64_t calTime = 0;
    for (size_t j = 0; j < state_.Cameralist.size(); ++j) {
        const std::string c = state_.Cameralist[j];
        CalLine cal = FindCalLine(state_.DetectInfoFile, c);
        if (!cal.line.empty()) calTime = CalLineTime(cal.line, cal.oldForm);

        WriteLogLine("------------Procedure DownCalibrate------------");
        // Reloaded for each camera; each matching line of the three keys is logged and converted,
        // and the result is discarded.
        const station::SettingsFile settings = station::SettingsFile::Load(Station() + "OrviGUI.ini");
        for (size_t i = 0; i < settings.Lines().size(); ++i) {
            const std::string& line = settings.Lines()[i];
            for (const station::IniKey* key : {&station::ini::kTessanMinimum,
                                                  &station::ini::kMinimumStarCount, &station::ini::kOCArcmin}) {
                if (!Holds(line, key->key)) continue;
                WriteLogLine(line);
                settings.ValueOf(*key, station::KeyLine{static_cast<int>(i + 1), line});  // must convert
            }
        }

        // Each camera is judged by its own first FF time and its own CAL line.
        auto start = state_.CameraStartTimes.find(c);
        if (cal.line.empty() || start == state_.CameraStartTimes.end()) {
            WriteLogLine("Camera " + c + " : no CAL line or no FF file to compare");
            continue;
        }
        // Equal times pass; a start of 500 with a CAL time of 400 fails.
        if (start->second > calTime) {
            form_.SetText("Test", AppendLine(form_.Text("Test"), "Camera " + c + " NOT Calibrated"));
            forms::MessageDlg("Calibration failed for " + c + "(No calibration)", forms::DialogType::Confirmation,
                              {forms::mrOk});
        }
        WriteLogLine("StartDateTime : " + CivilText(start->second));
        WriteLogLine("CalDateTime : " + CivilText(calTime));
    }
}

}  // namespace orvigui
