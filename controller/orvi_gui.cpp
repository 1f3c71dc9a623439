/*
 * The controller behind the operator's window. The constructor normalises the station folder and
 * builds the form. Run starts the form's loop with FormCreate as its first action. FormCreate
 * opens a dated log, lists the captured sessions and selects the first one. It then looks for a
 * camera number in three places in turn: that session's FF files, OrviGUI.ini, then
 * DonglesConfig.txt. A value of -99 means none found yet. Launch and LaunchLocal both start
 * programs from the station folder; only Launch stores the exit code in the state. RunOrviGui
 * installs the log and exception hooks before the window exists.
 */
#include "controller/orvi_gui.h"

#include <filesystem>
#include <utility>

#include "common/detections/meteor_count_line.h"
#include "common/station/dongle_device_lines.h"
#include "controller/camera_list.h"
#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "platform/forms/exception_log.h"
#include "platform/forms/forms_log.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/local_time.h"

namespace orvigui {

using station::WriteLogLine;

OrviGui::OrviGui(std::string stationFolder) : form_("OrviGUI", "Orvi GUI 1.0", 1184, 661) {
    while (stationFolder.size() > 1 && stationFolder.back() == '/') stationFolder.pop_back();
    state_.stationFolder = std::move(stationFolder);
    BuildForm();
}

int OrviGui::Run() {
    return form_.Run([this] { FormCreate(); });
}

station::LaunchResult OrviGui::Launch(const std::string& program, const station::LaunchArguments& arguments,
                                             const std::string& startName) {
    station::LaunchResult result =
        station::LaunchStep(program, arguments, state_.stationFolder, startName, *this);
    state_.ExitCode = result.exitCode;
    return result;
}

station::LaunchResult OrviGui::LaunchLocal(const std::string& program,
                                                  const station::LaunchArguments& arguments,
                                                  const std::string& startName) {
    return station::LaunchStep(program, arguments, state_.stationFolder, startName, *this);
}

void OrviGui::ShowStatus(const std::string& text) {
    // Only a changed text is written, so repeated identical reports from the launch step leave the
    // label untouched.
    if (form_.Text("ProgramStatus") != text) form_.SetText("ProgramStatus", text);
}

void OrviGui::PumpAndPause() { form_.PumpAndPause(); }

void OrviGui::EditTextFile(const std::string& path) { forms::EditNotes(path); }

void OrviGui::FormCreate() {
    const std::string& station = state_.stationFolder;
    // 1. A fresh log for this start.
    station::SetLogFileName(station + "/logs/OrviGUI" + station::DateTimeNameText(os::LocalTimeNow()) + ".log");
    WriteLogLine("-------procedure FormCreate-----------");
    // 2. The station folder.
    form_.SetText("OrviDir", "OrviDir : " + station);
    WriteLogLine("OrviDir : " + station);
    // Compares only the last path part, exactly as written. "/x/orvi" is therefore warned about,
    // though the run goes on.
    if (std::filesystem::path(station).filename() != "ORVI") {
        WriteLogLine("The station folder " + station +
                     " is not named ORVI: the base folder given to the capture programs is its path less five characters");
        form_.SetText("ProgramStatus", "Station folder not named ORVI : " + station);
    }
    // 3. Decimal point "." (and dates with "/") for the rest of the run: forms::UseDecimalPoint
    //    ran when the form was made, and the log writes its dates with "/".
    // 4. The captured sessions.
    state_.SessionList = CapturedSessionFolders();
    WriteLogLine("SessionList at start");
    WarnOfOddSessionFolders();
    // -99 is the "no camera yet" mark. Each fallback below runs only while it still holds.
    int stationCamera = -99;
    // 5. and 6.
    if (state_.SessionList.empty()) {
        form_.SetText("Session", "No sessions available");
        WriteLogLine("No sessions available");
    } else {
        SelectFirstSession(stationCamera);
    }
    // 7. and 8. No camera from FF files: the settings, then the dongles' device lines.
    if (stationCamera == -99) CamerasFromSettings(stationCamera);
    if (stationCamera == -99) CamerasFromDongles(stationCamera);
}

void OrviGui::SelectFirstSession(int& stationCamera) {
    const std::string& station = state_.stationFolder;
    const std::string& first = state_.SessionList.front();
    // The part after the last '/', or the whole entry when it has no slash.
    state_.Str_Session = first.substr(first.find_last_of('/') == std::string::npos ? 0 : first.find_last_of('/') + 1);
    form_.SetText("Session", "Selected Session : " + state_.Str_Session);
    WriteLogLine("Selected Session : " + state_.Str_Session);
    WriteLogLine("Str_Session : " + state_.Str_Session);

    // The whole SessionList entry is appended, so entries are paths relative to CapturedFiles;
    // Str_Session is just their last part.
    state_.CapturedSession = station + "/CapturedFiles/" + first;
    state_.ArchivedSession = station + "/ArchivedFiles/" + first;
    // Cleared first because FindDetectInfoFile keeps the old value when it finds no file. Without
    // this, a stale file would carry over.
    state_.DetectInfoFile.clear();
    FindDetectInfoFile();

    if (!state_.DetectInfoFile.empty()) {
        std::string line;
        station::FindLineInFile(state_.DetectInfoFile, common::detections::kMeteorCountKey, line);
        if (!line.empty()) {
            std::string count = common::detections::MeteorCountText(line);
            // Keeps the text before the first '='; without one, the whole count text is kept.
            count = count.substr(0, count.find('='));
            form_.SetText("ArchivedDetections", "Archived Detections : " + count);
            WriteLogLine("Archived Detections : " + count);
            form_.SetText("ConfirmedDetections", "Confirmed Detections : No Confirmation executed");
        }
    }

    state_.Cameralist = CamerasOfFFfiles(state_.CapturedSession);
    form_.SetText("Orvinumber", CameraListLabel(state_.Cameralist));
    if (!state_.Cameralist.empty()) {
        int64_t value = 0;
        station::ParseWholeNumber(state_.Cameralist.front(), value);
        stationCamera = static_cast<int>(value);
    }
}

namespace {

// A camera that the start-up may list: 0 .. 999999 (six digits at most).
bool ListableCamera(int64_t camera) { return camera >= 0 && camera <= 999999; }

}  // namespace

void OrviGui::CamerasFromSettings(int& stationCamera) {
    station::SettingsFile settings = station::SettingsFile::Load(state_.stationFolder + "/OrviGUI.ini");
    // Both keys are tested against every line. When several lines match, the last one decides
    // stationCamera.
    const station::IniKey* keys[] = {&station::ini::kCameraListAtStart, &station::ini::kFirstCameraAtStart};
    for (size_t i = 0; i < settings.Lines().size(); ++i) {
        for (const station::IniKey* key : keys) {
            station::KeyLine line{static_cast<int>(i + 1), settings.Lines()[i]};
            if (!station::KeyMatches(*key, line.line)) continue;
            WriteLogLine(line.line);
            station::KeyResult value = settings.ValueOf(*key, line);
            // Set even when the camera cannot be listed. For example, a value of -5 leaves the
            // list empty but stops the DonglesConfig fallback, while a value of -99 lets it run.
            stationCamera = static_cast<int>(value.integer);
            if (key == &station::ini::kFirstCameraAtStart) WriteLogLine("Int_OrviNumber=" + value.text);
            if (ListableCamera(value.integer)) {
                AddCameraOnce(state_.Cameralist, std::to_string(value.integer));
            } else {
                WriteLogLine("Camera " + value.text + " is not listed: a camera number has at most six digits");
            }
        }
    }
    SortCameras(state_.Cameralist);
}

void OrviGui::CamerasFromDongles(int& stationCamera) {
    std::string dongles = state_.stationFolder + "/DonglesConfig.txt";
    // The station's own DonglesConfig.txt wins. The program folder's copy is used only when the
    // station has none.
    if (!os::FileExists(dongles)) dongles = os::ProgramFolder() + "DonglesConfig.txt";
    // Starts from an empty list. This step replaces what came before rather than adding to it.
    state_.Cameralist.clear();
    for (const char* k : common::station::kDeviceLineOrdinals) {
        std::string line;
        station::FindLineInFile(dongles, common::station::DeviceLineKey(k), line);
        WriteLogLine(std::string("DonglesConfig ") + k + " device : " + line);
        if (line.empty()) continue;  // no such device line: no camera (never the previous line's)
        const std::string camera = common::station::DeviceLineCameraText(line).value_or("");
        WriteLogLine(std::string(k) + " orvinumber in DonglesConfig : " + camera);
        int64_t value = 0;
        // A device line whose camera text is not a whole number stops start-up with an exception
        // rather than being skipped.
        if (!station::ParseWholeNumber(camera, value)) {
            throw std::runtime_error(dongles + ": the " + k + " device line has no camera number: " + line);
        }
        // -99 in a device line means the device has no camera, so it is passed over without a log
        // line.
        if (value == -99) continue;
        if (!ListableCamera(value)) {
            WriteLogLine(std::string(k) + " camera " + camera + " skipped: no camera number");
            continue;
        }
        AddCameraOnce(state_.Cameralist, std::to_string(value));
    }
    SortCameras(state_.Cameralist);
    if (!state_.Cameralist.empty()) {
        int64_t value = 0;
        station::ParseWholeNumber(state_.Cameralist.front(), value);
        stationCamera = static_cast<int>(value);
    }
}

int RunOrviGui(const std::vector<std::string>& /*args*/) {
    std::error_code ec;
    // With the error_code overload, a failure leaves the station folder empty instead of throwing.
    std::string station = std::filesystem::current_path(ec).string();
    // Log lines from the forms layer go into the station log.
    forms::SetFormsLog([](const std::string& line) { station::WriteLogLine(line); });
    // What ends the program unexpectedly leaves its trace in the log.
    forms::SetExceptionHook([](forms::ExceptionKind kind, const std::string& what, const std::string& trace) {
        if (kind == forms::ExceptionKind::Handler) return;  // the handler boundary logged it
        station::WriteLogLine((kind == forms::ExceptionKind::Signal ? "Fatal signal : " : "Uncaught exception : ") +
                                     what);
        station::WriteLogLine(trace);
    });
    // The operator's window is of no use without the operator: with no desktop and no input
    // script, what it would ask goes to standard error and it ends.
    forms::EndWhenNobodyAnswers("OrviGUI");
    OrviGui gui(station);
    return gui.Run();
}

}  // namespace orvigui
