// The confirmation launcher: trackvet (or the outside viewer that OrviGUI.ini names) on the
// session's detection file, then the confirmed results, the notes and the CAL lines that the
// submission copies.
#include <filesystem>
#include <fstream>

#include "common/detections/meteor_count_line.h"
#include "controller/camera_list.h"
#include "controller/no_detections_file.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// The confirmation program: the viewer when OrviGUI.ini names it (found by its bare name, and
// started in its own folder), else trackvet in the station folder.
struct ConfirmationProgram {
    std::string program;      // the name the launch step starts
    std::string startFolder;  // where it starts
    bool viewer = false;      // the viewer was named and found
};

ConfirmationProgram ChooseProgram(const std::string& station) {
    std::string line;
    if (os::FileExists(station + "/OrviGUI.ini")) {
        line = station::LastKeyLine(station + "/OrviGUI.ini", station::ini::kConfirmationProgram);
    }
    if (!Holds(line, "Kolvar_inspect")) return {"trackvet.exe", station, false};
    std::optional<std::string> found = station::FindProgram("Kolvar_inspect.exe", station);
    if (!found) return {"Kolvar_inspect.exe", station, false};
    return {"Kolvar_inspect.exe", std::filesystem::path(*found).parent_path().string(), true};
}

// What trackvet's exit code says when it is not 0 (its README list).
std::string ReviewEndText(int code) {
    switch (code) {
        case 1:
        case 2: return " (it stopped at its start)";
        case 3: return " (it was ended by a signal after writing the tracks decided so far)";
        case 4: return " (something of an accepted track was not made)";
        default: return "";
    }
}

// The confirmed folder of the detection file that trackvet reviewed: the session folder below
// "ConfirmedFiles" beside the folder named in its "FF  folder =" line and beside the file itself
// (where a packaged night's review goes), the one holding the newer confirmed file; empty when
// neither holds one.
std::string ConfirmedFolderOf(const std::string& detectionFile) {
    auto confirmedBeside = [](const std::filesystem::path& sessionFolder) -> std::string {
        const std::string kind = sessionFolder.parent_path().filename().string();
        if (kind != "ArchivedFiles" && kind != "CapturedFiles") return {};
        return (sessionFolder.parent_path().parent_path() / "ConfirmedFiles" / sessionFolder.filename()).string();
    };
    std::vector<std::string> candidates;
    std::ifstream in(detectionFile, std::ios::binary);
    std::string line;
    for (int i = 0; i < 5 && std::getline(in, line); ++i) {
        if (i != 4 || line.find('=') == std::string::npos) continue;
        std::string folder = line.substr(line.find('=') + 1);
        for (char& c : folder) c = c == '\\' ? '/' : c;
        while (!folder.empty() && (folder.back() == '\r' || folder.back() == ' ' || folder.back() == '/')) folder.pop_back();
        folder.erase(0, folder.find_first_not_of(' '));
        if (!folder.empty()) candidates.push_back(confirmedBeside(folder));
    }
    candidates.push_back(confirmedBeside(std::filesystem::path(detectionFile).parent_path()));
    const std::string name = AfterLastSlash(detectionFile);
    std::string newest;
    std::filesystem::file_time_type newestTime;
    for (const std::string& folder : candidates) {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(folder + "/" + name, ec);
        if (folder.empty() || ec || (!newest.empty() && written <= newestTime)) continue;
        newest = folder;
        newestTime = written;
    }
    return newest;
}

}  // namespace

bool OrviGui::ReviewEnded(const std::string& program, const station::LaunchResult& result, const std::string& what) {
    if (!result.started || result.exitCode == 0) return true;
    const std::string text = program + " ended with exit code " + std::to_string(result.exitCode) +
                             ReviewEndText(result.exitCode) + ": the review of " + what +
                             " did not end. Nothing is packaged or sent; everything stays as it is, so the "
                             "night can be reviewed again.";
    WriteLogLine(text);
    form_.SetText("ProgramStatus", "Review not ended : " + what + " (" + program + " exit code " +
                                       std::to_string(result.exitCode) + ")");
    forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    return false;
}

std::string OrviGui::ConfirmedDetectInfo(const std::string& folder, const std::string& caption) {
    std::vector<std::string> files;
    station::ListFiles(files, folder, "FTPdetectinfo_*.txt");
    std::string confirmed;
    for (const std::string& file : files) {
        WriteLogLine(file);
        const std::string name = AfterLastSlash(file);
        if (Holds(name, "Subset") || Holds(name, "pre-confirmation")) continue;
        if (IsNightDetectionFile(file)) confirmed = file;
    }
    WriteLogLine("------------------");
    WriteLogLine(caption + confirmed);
    form_.SetText("DetectInfoLabel", caption + confirmed);
    return confirmed;
}

bool OrviGui::Confirmation() {
    WriteLogLine("-------procedure Confirmation-----------");
    state_.ConfirmedSession = ReplaceAllIgnoringCase(state_.CapturedSession, "CapturedFiles", "ConfirmedFiles");
    ConfirmationProgram chosen = ChooseProgram(state_.stationFolder);
    station::LaunchArguments arguments;
    if (chosen.viewer) {
        arguments.Words("-c ").Whole(std::filesystem::path(state_.DetectInfoFile).parent_path().string());
    } else {
        arguments.Whole(state_.DetectInfoFile);
    }
    station::LaunchResult result =
        station::LaunchStep(chosen.program, arguments, chosen.startFolder, "trackvet.exe", *this);
    state_.ExitCode = result.exitCode;
    if (result.started) {
        form_.SetText("ProgramStatus", "");
        WriteLogLine("trackvet terminated");
    }
    WriteLogLine("trackvet exitcode" + std::to_string(result.exitCode));
    // A review that did not end is no confirmation: the run stops before packaging. (The
    // outside viewer's exit codes mean nothing known here.)
    if (!chosen.viewer && !ReviewEnded("trackvet", result, state_.Str_Session)) return false;

    if (chosen.viewer) {
        FindDetectInfoFile();
        if (station::CountBinFiles(state_.ConfirmedSession) == 0) {
            state_.Reply = forms::MessageDlg("There are no confirmed detections, is this correct?",
                                             forms::DialogType::Warning, {forms::mrYes, forms::mrNo, forms::mrAbort});
            if (state_.Reply == forms::mrAbort) return true;
            if (state_.Reply == forms::mrYes) {
                // The confirmed folder may not exist yet when the viewer confirmed nothing.
                os::MakeFolders(state_.ConfirmedSession);
                const std::string file = state_.ConfirmedSession + "/" + AfterLastSlash(state_.DetectInfoFile);
                std::ofstream(file, std::ios::binary | std::ios::trunc)
                    << NoDetectionsText(os::LocalTimeNow(), state_.ConfirmedSession, Station() + "Cal/");
                WriteLogLine("No detections file written : " + file);
            }
        }
    }

    std::string confirmed = ConfirmedDetectInfo(state_.ConfirmedSession, "ConfirmedDetectInfo : ");
    if (confirmed.empty()) {
        const std::string text = "No confirmed detection file in " + state_.ConfirmedSession;
        WriteLogLine(text);
        forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    } else {
        std::string line;
        station::FindLineInFile(confirmed, common::detections::kMeteorCountKey, line);
        if (!line.empty()) {
            const std::string count = common::detections::MeteorCountText(line);
            WriteLogLine(count);
            form_.SetText("ConfirmedDetections", "Confirmed Detections : " + count);
        }
    }

    // The operator's notes, made empty beside the confirmed detection file when the session has
    // none, opened until closed. Without a confirmed detection file nothing is made: a confirmed
    // folder holding only notes would pass for a confirmed session.
    std::vector<std::string> notes;
    station::ListFiles(notes, state_.ConfirmedSession, "User_Notables*.txt");
    if (notes.empty() && !confirmed.empty()) {
        const std::string folder = std::filesystem::path(confirmed).parent_path().string();
        const std::string first = state_.Cameralist.empty() ? "" : state_.Cameralist.front();
        const std::string last = state_.Cameralist.empty() ? "" : state_.Cameralist.back();
        const std::string file = folder + "/User_Notables_" + first + last + "_" + state_.Str_Session + ".txt";
        std::ofstream(file, std::ios::binary | std::ios::app);
        notes.push_back(file);
    }
    if (notes.empty()) {
        WriteLogLine("No User_Notables file made: no confirmed detection file in " + state_.ConfirmedSession);
    } else {
        WriteLogLine("User_Notables  : " + notes.front());
        station::LaunchResult edited = Launch(notes.front(), station::LaunchArguments(), "User_Notables");
        if (edited.started) WriteLogLine("User_Notables terminated");
        WriteLogLine("User_Notables exitcode" + std::to_string(edited.exitCode));
    }

    confirmed = ConfirmedDetectInfo(state_.ConfirmedSession, "ConfirmedDetectInfo : ");
    form_.SetText("ProgramStatus", "Building Calfile list");
    if (!state_.CalLineList) state_.CalLineList.emplace();
    if (confirmed.empty()) return true;
    for (const std::string& camera : state_.Cameralist) {
        std::string line;
        station::FindLineInFile(confirmed, "CAL_" + PadCamera(camera), line);
        if (line.empty()) station::FindLineInFile(confirmed, "CAL" + camera, line);
        if (!line.empty()) state_.CalLineList->push_back(line);
    }
    return true;
}

void OrviGui::ConfirmationExeClick() {
    WriteLogLine("---------ConfirmationExeClick------------");
    WriteLogLine("Starting trackvet.exe");
    ConfirmationProgram chosen = ChooseProgram(state_.stationFolder);
    WriteLogLine("ExecuteFile : " + chosen.program);
    WriteLogLine("ParamString : ");
    WriteLogLine("StartInString : " + chosen.startFolder);
    std::optional<std::string> file = ChooseDetectInfoFile();
    if (!file) return;
    station::LaunchArguments arguments;
    arguments.Whole(*file);
    station::LaunchResult result =
        station::LaunchStep(chosen.program, arguments, chosen.startFolder, "trackvet.exe", *this);
    state_.ExitCode = result.exitCode;
    if (result.started) {
        form_.SetText("ProgramStatus", "");
        WriteLogLine("trackvet.exe terminated");
    }
    WriteLogLine("trackvet.exe exitcode : " + std::to_string(result.exitCode));
    if (!chosen.viewer && !ReviewEnded("trackvet.exe", result, *file)) return;
    // The results are where trackvet wrote them for this file (the viewer's: where they were).
    const std::string folder = chosen.viewer ? state_.ConfirmedSession : ConfirmedFolderOf(*file);
    const std::string confirmed = folder.empty() ? "" : ConfirmedDetectInfo(folder, "ConfirmedDetectInfo : ");
    if (confirmed.empty()) {
        const std::string text = "No confirmed detection file for " + *file;
        WriteLogLine(text);
        forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
        return;
    }
    std::string line;
    station::FindLineInFile(confirmed, common::detections::kMeteorCountKey, line);
    if (!line.empty()) {
        const std::string count = common::detections::MeteorCountText(line);
        WriteLogLine(count);
        form_.SetText("ConfirmedDetections", "Confirmed Detections : " + count);
    }
}

}  // namespace orvigui
