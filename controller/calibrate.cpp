// The calibration launchers: the automatic calibration update (Calibrate) and the three
// calibration buttons.
#include "controller/name_times.h"
#include "controller/orvi_gui.h"
#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "platform/forms/message_dialogs.h"

namespace orvigui {

using station::WriteLogLine;

void OrviGui::Calibrate() {
    WriteLogLine("-------procedure Calibrate-----------");
    form_.SetVisible("Test", true);
    const station::SettingsFile settings = station::SettingsFile::Load(Station() + "OrviGUI.ini");
    int64_t minimumStarCount = 0;
    double oc = 0.0;
    // Every matching line is logged and the last one wins; with no line the value stays 0.
    for (const station::KeyLine& line : settings.MatchingLines(station::ini::kMinimumStarCount)) {
        WriteLogLine(line.line);
        minimumStarCount = settings.ValueOf(station::ini::kMinimumStarCount, line).integer;
        WriteLogLine("minimumStarCount : " + std::to_string(minimumStarCount));
    }
    for (const station::KeyLine& line : settings.MatchingLines(station::ini::kOCArcmin)) {
        WriteLogLine(line.line);
        oc = settings.ValueOf(station::ini::kOCArcmin, line).real;
        WriteLogLine("OC : " + ShortestDecimal(oc));
    }
    WriteLogLine("-----Calibrating------");
    station::LaunchArguments arguments;
    // The arguments are the camera, the star count and OC as a shortest decimal, followed by the
    // Cal folder and the captured session.
    arguments.Words(state_.camcal + " " + std::to_string(minimumStarCount) + " " + ShortestDecimal(oc) + " ")
        .Whole(Station() + "Cal")
        .Words(" ")
        .Whole(state_.CapturedSession);
    station::LaunchResult result = Launch("platerefit.exe", arguments, "platerefit.exe");
    if (!result.started) return;  // the launch step showed and logged the failure; ExitCode 99
    WriteLogLine("Calibration terminated");
    form_.SetText("ProgramStatus", "");
    WriteLogLine("Calibration ExitCode : " + std::to_string(result.exitCode));
    // The Test box gathers one line per calibration run, appended to its current text.
    std::string test = form_.Text("Test");
    if (result.exitCode != 0) {
        test += (test.empty() ? "" : "\r\n") + std::string("Camera ") + state_.camcal +
                " did not calibrate (AutoCalibration)";
    } else {
        // On success the newest Cal_*.txt in the Cal folder is kept in AutoCalfile.
        station::NewestFile(Station() + "Cal", "Cal_*.txt", state_.AutoCalfile);
        WriteLogLine("Last Cal File : " + state_.AutoCalfile);
        test += "\r\nCamera " + state_.camcal + " did calibrate (AutoCalibration)";
    }
    form_.SetText("Test", test);
    WriteLogLine(test);
}

void OrviGui::AutoCalClick() {
    WriteLogLine("--------------- Procedure AutoCalClick -----------");
    // A refusal shows SessionFolderProblem's text, and nothing is launched.
    if (const std::string problem = SessionFolderProblem(state_.CapturedSession, true); !problem.empty()) {
        Refuse("Not calibrated", problem);
        return;
    }
    std::string camera;
    // Cancel gives the default "-1": every camera.
    do {
        camera = forms::InputBox("Calibration", "Camera to calibrate (all = -1) : ", "-1");
        // An empty answer is asked again, unless nobody can answer, which ends the click.
        if (camera.empty() && !forms::SomeoneAnswers()) return;
    } while (camera.empty());
    state_.camcal = camera;
    Calibrate();
}

void OrviGui::NudgeCalClick() {
    WriteLogLine("------------ Procedure NudgeCalClick------------------");
    WriteLogLine("executing NudgeUpdate");
    station::LaunchArguments arguments;
    // Fixed arguments 50 and 2.0 come first, then the Cal folder.
    arguments.Words("50 2.0 ").Whole(Station() + "Cal");
    station::LaunchResult result = LaunchLocal("platetweak.exe", arguments, "platetweak.exe");
    // The end report is shown only when the tool actually started.
    if (result.started) ShowToolEnd("platetweak.exe", "Nudge Cal", result.exitCode);
}

void OrviGui::ManCalClick() {
    WriteLogLine("-------------Procedure ManCalClick-------------");
    std::string camera;
    do {
        camera = forms::InputBox("Calibration", "Camera to calibrate : ", "");
        if (camera.empty() && !forms::SomeoneAnswers()) return;  // nobody to type a camera
    } while (camera.empty());
    state_.camcal = camera;
    WriteLogLine("Execute Manual Calibration");
    station::LaunchArguments arguments;
    // The camera and the Cal folder are each passed whole.
    arguments.Whole(camera).Words(" ").Whole(Station() + "Cal");
    station::LaunchResult result = LaunchLocal("platefit.exe", arguments, "platefit.exe");
    if (!result.started) return;
    WriteLogLine("platefit.exe terminated");
    form_.SetText("ProgramStatus", "");
    WriteLogLine("platefit.exe exitcode" + std::to_string(result.exitCode));
}

}  // namespace orvigui
