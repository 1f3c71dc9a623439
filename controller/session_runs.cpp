// The one-session and full-auto runs: the session pipeline (check, confirmation, packaging,
// upload) over the captured sessions.
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "controller/camera_list.h"
#include "controller/orvi_gui.h"
#include "controller/session_paths.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "lib/station/text_keys.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/listing.h"

namespace orvigui {

using station::WriteLogLine;

// Names the next log logs/OrviGUI<yyyymmddhhmmss>.log, so the session after a renamed log starts
// in a new file.
void OrviGui::FreshLogName() {
    station::SetLogFileName(Station() + "logs/OrviGUI" + station::DateTimeNameText(os::LocalTimeNow()) + ".log");
}

// Callers reach this only with a non-empty SessionList. It fails only when there is no camera, and
// before that check it has already set Str_Session.
bool OrviGui::StartSession() {
    const std::string& first = state_.SessionList.front();
    form_.SetVisible("ProgramStatus", true);
    form_.SetText("ProgramStatus", "Starting session");
    WriteLogLine("sessionlist[i] : " + first);
    form_.SetText("Test", "");
    state_.Str_Session = AfterLastSlash(first);
    WriteLogLine("Str_Session : " + state_.Str_Session);
    if (state_.Cameralist.empty()) {
        // The submission and log names carry the first camera: without one there is no run.
        WriteLogLine("No camera configured");
        forms::MessageDlg("No camera configured", forms::DialogType::Error, {forms::mrOk});
        return false;
    }

    // The per-session log: the current log renamed, an existing one of that name kept (the
    // lines go on at its end).
    const std::string logs = os::PathIgnoringCase(Station() + "logs");
    const std::string sessionLog = logs + "/OrviGUI_" + SubmissionNameOf() + ".log";
    const std::string current = station::LogFileName().empty() ? "" : os::PathIgnoringCase(station::LogFileName());
    // The log is renamed only when it exists and is not already the session log. RenameNoReplace
    // refuses a taken name, and then the log name is switched first, so the failure line lands in
    // the session log.
    if (!current.empty() && current != sessionLog && os::FileExists(current)) {
        std::string error;
        if (!station::RenameNoReplace(current, sessionLog, &error)) {
            station::SetLogFileName(sessionLog);
            WriteLogLine("Log " + current + " not renamed to " + sessionLog + " : " + error);
        }
    }
    // Whether or not the rename worked, every later line goes to the session log.
    station::SetLogFileName(sessionLog);

    // Starts an empty CalLineList for this session. The handlers reset it once packaging is over.
    state_.CalLineList.emplace();
    state_.CapturedSession = Station() + "CapturedFiles/" + first;
    // Every "CapturedFiles" in the full path is replaced, including any inside Station(). For
    // example, "/st/CapturedFiles/2019_04_21_22_01_12" becomes
    // "/st/ConfirmedFiles/2019_04_21_22_01_12".
    state_.ConfirmedSession = ReplaceAllIgnoringCase(state_.CapturedSession, "CapturedFiles", "ConfirmedFiles");
    form_.SetText("Session", "Selected Session : " + state_.Str_Session);
    WriteLogLine("Selected Session : " + first);
    return true;
}

void OrviGui::PackageWithoutVideo() {
    WriteLogLine("No Video files in \\CapturedFiles\\" + state_.CapturedSession + " moving to submission");
    // A new station may have no ConfirmedFiles folder yet: the session's folder is made in it.
    os::MakeFolders(Station() + "ConfirmedFiles");
    // mkdir makes one level only, hence MakeFolders on the parent first. A failure, such as the
    // folder existing already, is only logged and the packaging goes on.
    if (::mkdir(state_.ConfirmedSession.c_str(), 0777) == 0) {
        WriteLogLine("New directory added OK : " + state_.ConfirmedSession);
    } else {
        WriteLogLine("New directory add failed with error : " + state_.ConfirmedSession);
    }
    // The notes file is made when missing; notes already written stay.
    const std::string notes = state_.ConfirmedSession + "/User_Notables_" + state_.Cameralist.front() + "_" +
                              state_.Str_Session + ".txt";
    // Opening in append mode creates the empty file, and the temporary stream closes at the end of
    // the statement.
    if (!os::FileExists(notes)) std::ofstream(notes, std::ios::binary | std::ios::app);
    // The exit code is logged even when the editor did not start.
    station::LaunchResult edited = Launch(notes, station::LaunchArguments(), "User_Notables");
    if (edited.started) WriteLogLine("User_Notables terminated");
    WriteLogLine("User_Notables exitcode" + std::to_string(edited.exitCode));
    if (Package()) FTPClick();
}

// Only the front session is run per click. The name and capture checks come before StartSession,
// so a refused session leaves the log and the session state as they were.
void OrviGui::oneSessionClick() {
    WriteLogLine("-------procedure OneSessionClick-----------");
    if (!state_.SessionList.empty()) {
        if (!station::IsSessionName(AfterLastSlash(state_.SessionList.front()))) {
            // Set first so that SessionNameProblem quotes this name in the refusal.
            state_.Str_Session = AfterLastSlash(state_.SessionList.front());
            Refuse("Not run", SessionNameProblem() + ": it cannot be packaged");
            return;
        }
        if (const std::string capturing = CaptureProblem(AfterLastSlash(state_.SessionList.front()));
            !capturing.empty()) {
            Refuse("Not run", capturing);
            return;
        }
        if (!StartSession()) return;
        // With bin files the full pipeline runs; without them the user is offered packaging
        // without video.
        if (station::CountBinFiles(state_.CapturedSession) > 0) {
            // Reply is cleared so that an mrAbort left by an earlier dialog does not stop this
            // run. Each step may set mrAbort, and returning after it leaves the session at the
            // front of the list.
            state_.Reply = kReplyNone;
            CheckFTPDetectInfo();
            if (state_.Reply == forms::mrAbort) return;
            if (!Confirmation()) return;
            if (state_.Reply == forms::mrAbort) return;
            const bool packaged = Package();
            if (state_.Reply == forms::mrAbort) return;
            if (packaged) FTPClick();
            // The session leaves the list and a new log name is taken even when the upload was not
            // reached.
            state_.CalLineList.reset();
            FreshLogName();
            state_.SessionList.erase(state_.SessionList.begin());
        } else {
            const std::string text = "No Video files in \\CapturedFiles\\" + state_.CapturedSession;
            WriteLogLine(text);
            forms::MessageDlg(text + "\r\nCRITICAL ERROR NO RESULTS TO SUBMIT", forms::DialogType::Error, {forms::mrOk});
            // Reply is stored. On No the session stays at the front, and on Abort the handler
            // returns before FormCreate.
            state_.Reply = forms::MessageDlg("Move Session " + state_.CapturedSession + " to Submission ?",
                                             forms::DialogType::Confirmation,
                                             {forms::mrYes, forms::mrNo, forms::mrAbort}, forms::mrYes);
            if (state_.Reply == forms::mrAbort) return;
            if (state_.Reply == forms::mrYes) {
                PackageWithoutVideo();
                state_.SessionList.erase(state_.SessionList.begin());
            }
        }
    }
    if (state_.SessionList.empty()) {
        form_.SetText("Session", "No sessions left");
    } else {
        state_.Str_Session = AfterLastSlash(state_.SessionList.front());
        WriteLogLine("Str_Session : " + state_.Str_Session);
        form_.SetText("Session", "Selected Session : " + state_.Str_Session);
    }
    // Called on every path that gets past the abort checks, to relist the sessions after the list
    // and status were updated.
    FormCreate();
}

// FormCreate fills SessionList first. Each pass skips sessions already done, checks the name and
// capture, runs the pipeline, then relists with FormCreate.
void OrviGui::FullAutoClick() {
    FormCreate();
    WriteLogLine("-------procedure FullAutoClick-----------");
    // Each session runs once: one that packaging could not move out of CapturedFiles is listed
    // again by FormCreate, and would otherwise be zipped and sent again and again.
    std::set<std::string> done;
    for (;;) {
        // After dropping a done session, Cameralist is taken from the FF files of the next
        // session's folder. The old list is kept when that folder yields none.
        while (!state_.SessionList.empty() && done.count(state_.SessionList.front()) != 0) {
            WriteLogLine("Session " + state_.SessionList.front() + " was run in this FullAuto already: skipped");
            state_.SessionList.erase(state_.SessionList.begin());
            if (!state_.SessionList.empty()) {
                std::vector<std::string> cameras = CamerasOfFFfiles(Station() + "CapturedFiles/" + state_.SessionList.front());
                if (!cameras.empty()) state_.Cameralist = cameras;
            }
        }
        if (state_.SessionList.empty()) {
            form_.SetText("Session", "No sessions available");
            return;
        }
        const std::string session = state_.SessionList.front();
        if (!station::IsSessionName(session)) {
            // Listed with a warning by FormCreate; never packaged.
            WriteLogLine("Session folder \"" + session + "\" skipped: it is not named YYYY_MM_DD_hh_mm_ss");
            // Marking it done is what moves the loop past this name, since FormCreate lists it
            // again. Without this the loop would keep coming back to it.
            done.insert(session);
            FormCreate();
            continue;
        }
        if (const std::string capturing = CaptureProblem(session); !capturing.empty()) {
            // Left for a run after its capture has ended.
            WriteLogLine("Session " + session + " skipped : " + capturing);
            done.insert(session);
            FormCreate();
            continue;
        }
        // No camera ends the whole run, not just this session.
        if (!StartSession()) return;
        if (station::CountBinFiles(state_.CapturedSession) > 0) {
            // Reply is not checked here; only the result of Confirmation can stop the run.
            CheckFTPDetectInfo();
            // A review that did not end stops the run: nothing of it is packaged or sent.
            if (!Confirmation()) return;
            if (Package()) FTPClick();
            state_.CalLineList.reset();
            FreshLogName();
            state_.SessionList.erase(state_.SessionList.begin());
            done.insert(session);
        } else {
            const std::string text = "No Video files in " + state_.CapturedSession;
            WriteLogLine(text);
            forms::MessageDlg(text + "\r\nCRITICAL ERROR NO VIDEO FILES", forms::DialogType::Error, {forms::mrOk});
            state_.Reply = forms::MessageDlg("Move Session " + state_.CapturedSession + "to Submission ?",
                                             forms::DialogType::Confirmation,
                                             {forms::mrYes, forms::mrNo, forms::mrAbort}, forms::mrYes);
            // Abort ends the whole run. On No the session is not marked done.
            if (state_.Reply == forms::mrAbort) return;
            if (state_.Reply == forms::mrYes) {
                PackageWithoutVideo();
                state_.SessionList.erase(state_.SessionList.begin());
                done.insert(session);
            }
        }
        // Relists the sessions before the next pass; the done set keeps finished ones from running
        // again.
        FormCreate();
    }
}

}  // namespace orvigui
