// The capture and live-view buttons: the capture program that OrviGUI.ini names, for a typed
// duration, and its live viewer.
#include "controller/capture_arguments.h"
#include "controller/name_times.h"
#include "controller/orvi_gui.h"
#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "platform/forms/message_dialogs.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// The values of the capture keys, every matching line logged, the later lines winning.
CaptureSettings ReadCaptureSettings(const station::SettingsFile& settings, bool onlyProgram) {
    namespace ini = station::ini;
    CaptureSettings values;
    // Every line is tried against every key, so a later line for the same key overwrites the
    // earlier value.
    for (size_t i = 0; i < settings.Lines().size(); ++i) {
        const station::KeyLine line{static_cast<int>(i + 1), settings.Lines()[i]};
        for (const station::IniKey* key :
             {&ini::kArchiveFlag, &ini::kDetectProcesses, &ini::kCaptureProgram, &ini::kCameraList, &ini::kFirstCamera}) {
            // With onlyProgram set, only the capture-program key is read, so the viewer button
            // logs and converts nothing else.
            if (onlyProgram && key != &ini::kCaptureProgram) continue;
            if (!station::KeyMatches(*key, line.line)) continue;
            WriteLogLine(line.line);
            const station::KeyResult value = settings.ValueOf(*key, line);
            // The two numeric keys take the integer result, and the three text keys take the text.
            if (key == &ini::kArchiveFlag) values.archiveFlag = value.integer;
            if (key == &ini::kDetectProcesses) values.processes = value.integer;
            if (key == &ini::kCaptureProgram) values.program = value.text;
            if (key == &ini::kCameraList) values.cameraList = value.text;
            if (key == &ini::kFirstCamera) values.firstCamera = value.text;
        }
    }
    return values;
}

}  // namespace

// Reads the capture settings, asks for a non-zero duration, launches the configured program with
// CaptureArguments, and shows the program's exit text in ProgramStatus.
void OrviGui::CaptureAndDetectClick() {
    WriteLogLine("-------------CaptureAndDetectClick-----------");
    const station::SettingsFile settings = station::SettingsFile::Load(Station() + "OrviGUI.ini");
    const CaptureSettings values = ReadCaptureSettings(settings, false);

    // The duration: hours when positive, the sun's elevation when negative; 0 asks again.
    double duration = 0.0;
    std::string typed;
    // Asks again only while the parsed value is exactly zero; an answer that does not parse throws
    // instead of asking again.
    while (duration == 0.0) {
        std::optional<std::string> answer = forms::InputQuery("Capture", "Duration to capture : ", "0.1");
        if (!answer) {
            WriteLogLine("Capture cancelled");
            return;  // a cancel starts nothing
        }
        if (!station::ParseDecimalNumber(*answer, duration)) {
            throw std::runtime_error("'" + *answer + "' is not a valid floating point value");
        }
        // The argument is built from the parsed number through ShortestDecimal, not from the text
        // as typed.
        typed = ShortestDecimal(duration);
    }

    const std::string base = BaseFolder(state_.stationFolder);
    const std::string arguments = CaptureArguments(values, typed, base);
    // An unknown program is only logged; Launch is still called, with no arguments.
    if (arguments.empty()) WriteLogLine("ExecuteFile : " + values.program + "Is not supported !!!! FATAL ERROR!!!!");
    station::LaunchArguments launch;
    if (!arguments.empty()) {
        // Everything but the base folder splits at blanks; the folder goes whole.
        launch.Words(arguments.substr(0, arguments.size() - base.size())).Whole(base);
    }
    station::LaunchResult result = Launch(values.program, launch, values.program);
    if (!result.started) {
        form_.SetText("ProgramStatus", "Error starting Capturing!");
        return;
    }
    std::string status = "Capturing terminated : ";
    // CaptureExitText reads the exit code according to the program's kind.
    status += CaptureExitText(CaptureKindOf(values.program), result.exitCode);
    form_.SetText("ProgramStatus", status);
    WriteLogLine(status);
}

void OrviGui::EyepieceClick() {
    WriteLogLine("-----------------EyepieceClick--------------");
    const station::SettingsFile settings = station::SettingsFile::Load(Station() + "OrviGUI.ini");
    // Only the program key is read; ViewerOf supplies the viewer's arguments, and only the 812
    // viewer gets its config file.
    const Viewer viewer = ViewerOf(ReadCaptureSettings(settings, true).program);
    station::LaunchArguments arguments;
    arguments.Words(viewer.arguments);
    station::LaunchResult result = Launch(viewer.program, arguments, viewer.program);
    // A viewer that did not start leaves the status text as it was.
    if (!result.started) return;
    WriteLogLine(viewer.program + " terminated");
    form_.SetText("ProgramStatus", "");
    WriteLogLine(viewer.program + " ExitCode : " + std::to_string(result.exitCode));
}

}  // namespace orvigui
