// The night run (TimerProc2): the capture, the wait for the other boards' schedulers, camera
// power off, the failure mail, the session's post-processing and submission, then each other
// session left under CapturedFiles once, and the program's end.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/ff/ff_names.h"
#include "common/station/capture_runs.h"
#include "common/station/captured_folder_names.h"
#include "lib/station/ini_keys.h"
#include "lib/station/launch.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "platform/forms/exception_log.h"
#include "base/clock.h"
#include "base/listing.h"
#include "base/stop_signals.h"
#include "scheduler/capture_programs.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"
#include "scheduler/instances.h"
#include "scheduler/key_lookup.h"
#include "scheduler/mail_job.h"
#include "scheduler/night_steps.h"
#include "scheduler/night_stop.h"
#include "scheduler/quiet_files.h"
#include "scheduler/running_captures.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/time_text.h"
#include "scheduler/working_set.h"

namespace fs = std::filesystem;

namespace scheduler {
namespace {

// Zero-padded to six characters, e.g. camera 123 gives "000123"; larger numbers keep all their
// digits.
std::string SixDigits(int32_t camera) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", camera);
    return text;
}

// Only trailing spaces and tabs are cut; leading ones stay part of the name.
std::string TrimmedRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// An empty path is never a folder, and a filesystem error counts as no folder rather than
// throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

// A second call only logs and returns. No exception leaves this handler: a NightStopped closes
// with the stop signal's exit code, and any other exception goes to NightRunFailed, which powers
// the cameras off, mails the failure and closes.
void Duskwatch::TimerProc2() {
    if (nightStarted_) {
        station::WriteLogLine("TimerProc2 : the night run has started already");
        return;
    }
    // Set before the run starts, so a call arriving while the run is still going also returns at
    // once.
    nightStarted_ = true;
    try {
        NightRuns();
    } catch (const NightStopped& stop) {
        CloseOnStopSignal(stop.signal);
    } catch (const std::exception& e) {
        NightRunFailed(e.what());
    } catch (...) {
        NightRunFailed("unknown exception");
    }
}

// RunOneSession returning false ends the night at once (no session found, or submission left to
// the operator). Otherwise the newest session not yet run and not passed over is taken next;
// because every run session goes into sessionsRun_, the loop ends once CapturedFiles holds only
// run sessions, snapshot folders or captures still running.
void Duskwatch::NightRuns() {
    bool capture = true;
    std::string session;
    // One run per session: the night's capture first, then each session still under
    // CapturedFiles, newest first, never one a second time (a folder that could not be moved
    // away stays for another night).
    while (RunOneSession(capture, session)) {
        CheckStop();
        session = NewestSessionLeft();
        if (session.empty()) break;
        capture = false;
    }
    // 15. The night is over.
    state_.busy = false;
    station::WriteLogLine("CloseForm called Clock = False");
    FormClose(kExitNightDone);
}

// capture is true only for the first run; for later runs session is the full path of the folder to
// process. True means the caller may go on with another session; false ends the night.
bool Duskwatch::RunOneSession(bool capture, const std::string& session) {
    CheckStop();
    // 1.
    station::WriteLogLine("------------Procedure TimerProc2------------");
    Timer(1).reset();
    Timer(2).reset();
    view_.SetCaption("Test", "Starting Capture");
    station::WriteLogLine("Starting Capture");

    // 2. The night's settings.
    NightRun& night = state_.BeginNightRun();
    // Only the first run clears TestSession and reads it from the ini; later runs keep the session
    // set below.
    ReadNightSettings(capture);
    if (!capture) {
        // A further session: never a capture, and nothing the session before found or noted
        // goes into its submission.
        state_.testSession = session;
        state_.detectInfoFile.clear();
        state_.calLines.clear();
        state_.extraBinList.clear();
        state_.notes.clear();
    }

    // 3. The capture command.
    night.baseFolder = state_.stationFolder.substr(0, state_.stationFolder.size() >= 5 ? state_.stationFolder.size() - 5 : 0);
    CaptureProgram program = CaptureProgramOf(night.program);
    CaptureCommand command = CaptureCommandFor(program, night);
    // An unsupported program is only logged: the run goes on, no capture is launched at step 4,
    // and exitCode stays kNotStartedExitCode for the capture text.
    if (program == CaptureProgram::Unsupported) {
        station::WriteLogLine("ExecuteFile : " + night.program + "Is not supported !!!! FATAL ERROR!!!!");
    }
    station::WriteLogLine("ExecuteFile : " + night.program);
    station::WriteLogLine("ParamString : " + command.parameters);
    station::WriteLogLine("StartInString : " + state_.stationFolder);
    int exitCode = station::kNotStartedExitCode;

    // 4. The capture, unless a session is given.
    if (!state_.testSession.empty() && !IsFolder(state_.testSession)) {
        station::WriteLogLine("No session folder " + state_.testSession);
        state_.testSession.clear();
        if (!capture) return true;  // gone meanwhile: on with the others
    }
    // A capture of the station that runs already is never started twice: the night waits for it
    // and, without a test session, takes it as the night's capture.
    const std::optional<RunningCapture> running = capture ? WaitForCaptureOfStation() : std::nullopt;
    // With a test session no capture runs and no capture text is noted; exitCode is forced to 0 at
    // step 8.
    if (state_.testSession.empty()) {
        std::string text;
        if (running) {
            text = "Capturing terminated : " + EndOfCaptureWaitedFor(program, *running, exitCode);
        } else {
            TrimWorkingSet();
            if (program != CaptureProgram::Unsupported) {
                station::LaunchArguments arguments;
                for (const std::string& argument : command.arguments) arguments.Whole(argument);
                // A stop signal ends the capture in order (it still merges and archives).
                exitCode = station::LaunchAndWait(CaptureProgramName(program), arguments, state_.stationFolder,
                                                  NightChildLimits())
                               .exitCode;
            }
            text = "Capturing terminated : " + CaptureExitText(program, exitCode);
        }
        view_.SetCaption("Test", text);
        station::WriteLogLine(text);
        state_.notes.push_back(text);
    }
    CheckStop();

    // 5-6. The schedulers of the station's other boards.
    night.boardNumber = BoardNumberOf(state_.stationFolder);
    const std::string station = state_.stationFolder;
    // The count is passed as a callback so it is read afresh on each poll; the wait sleeps through
    // SleepUnlessStopped so a stop signal can cut it short.
    if (!WaitForOtherSchedulers(
            night.boardNumber, [&station] { return CountSchedulers(station); }, SleepUnlessStopped)) {
        station::WriteLogLine("N_Duskwatch : more schedulers than boards after 12 hours of waiting: going on");
        // instanceMailSent_ is a member, so this mail goes out at most once per scheduler, not
        // once per session.
        if (!instanceMailSent_) {
            instanceMailSent_ = true;
            std::string camera = std::to_string(state_.stationCamera);
            MailNight("Orvi " + camera + " Schedulers waiting",
                      "Orvi " + camera + " More Duskwatch schedulers than boards ran for 12 hours; board " +
                          std::to_string(night.boardNumber) + " went on without them.");
        }
    }

    // 7. Cameras off (the program stays: the night run is busy).
    TimerProc4();

    // 8. A failed capture is mailed.
    if (!state_.testSession.empty()) exitCode = 0;
    // The Test caption holds the capture text set at step 4, so the failure mail and the log carry
    // how the capture ended.
    std::string test = view_.Caption("Test");
    if (exitCode != 0) {
        std::string camera = std::to_string(state_.stationCamera);
        MailNight("Orvi " + camera + " Capture Failed", "Orvi " + camera + " " + test);
        state_.notes.push_back(TimeOfDayText(LocalSecondsOfDay(NowUnixSeconds())) + " : " + test);
    }

    // 9. The session.
    station::WriteLogLine(test);
    // The session is chosen in this order: the session of a capture that was waited for, then the
    // newest folder under CapturedFiles not passed over, and for a test session its own path.
    if (state_.testSession.empty() && running && !running->session.empty()) {
        night.capturedSession = running->session;
    } else if (state_.testSession.empty()) {
        NewestSubfolder(state_.stationFolder + "CapturedFiles/*", night.capturedSession, SessionToPassOver());
    } else {
        night.capturedSession = state_.testSession;
    }
    station::WriteLogLine("CapturedSession : " + night.capturedSession);
    view_.SetCaption("SessionLabel", night.capturedSession);
    // Only the first run can get here, since a later run always carries its session's path;
    // returning false ends the night.
    if (night.capturedSession.empty()) {
        station::WriteLogLine("No session under " + state_.stationFolder + "CapturedFiles");
        state_.notes.push_back("No BinFiles in CapturedFolder");
        return false;
    }
    // Recorded before processing, so SessionToPassOver never picks it again even if it stays in
    // CapturedFiles.
    sessionsRun_.push_back(night.capturedSession);
    night.archivedSession = ArchivedSessionPath(state_.stationFolder, night.capturedSession);
    station::WriteLogLine("ArchivedSession : " + night.archivedSession);
    night.sessionName = SessionNameOf(night.capturedSession);
    station::WriteLogLine("Str_Session : " + night.sessionName);

    // 10-12. Its cameras, and the log named after it.
    FindSessionCameras();
    // Taken before a fallback camera is added, so a session without FF files still skips
    // post-processing even though it gets a camera.
    bool hasFFFiles = !night.sessionCameras.empty();
    // The log is renamed only after a capture that ended with 0 or for a test session. The new
    // name puts the session name's characters 1 to 10 and 11 to 20, as CharactersOf cuts them,
    // around "_" and the first camera's six digits.
    if (exitCode == 0) {
        if (night.sessionCameras.empty()) night.sessionCameras.push_back(state_.stationCamera);
        std::string folder = os::PathIgnoringCase(state_.stationFolder + "logs");
        std::string current = os::PathIgnoringCase(station::LogFileName());
        std::string target = folder + "/DuskwatchGUI_" + station::CharactersOf(night.sessionName, 1, 10) + "_" +
                             SixDigits(night.sessionCameras.front()) +
                             station::CharactersOf(night.sessionName, 11, 20) + ".log";
        std::error_code ec;
        // A log of this session from an earlier night stays: the lines go on after it. The log
        // of a session submitted before this one stays in its submission: this one's lines
        // start a file of their own.
        if (fs::path(current).parent_path().lexically_normal() == fs::path(folder).lexically_normal() &&
            !fs::exists(target, ec)) {
            fs::rename(current, target, ec);
        }
        station::SetLogFileName(target);
    }
    // Outside the exit code check, so every session goes into post-processing and submission with
    // at least one camera.
    if (night.sessionCameras.empty()) night.sessionCameras.push_back(state_.stationCamera);

    // 13. Post-processing.
    if (!hasFFFiles) {
        state_.notes.push_back("No BinFiles in CapturedFolder");
    } else {
        PostProcessSession(*this);
    }
    CheckStop();

    // 14. Submission, unless the operator confirms the tracks himself.
    const std::string line = station::LastKeyLine(IniPath(), keys::kConfirmation);
    station::WriteLogLine("Searching confirmation setting : " + line);
    if (line.rfind(keys::kConfirmation.key, 0) != 0) return false;
    station::WriteLogLine(line);
    if (line == "Confirmation=true") return false;
    // SubmitSession reports whether a not-sent mail already went out; only when none did is a
    // session still in CapturedFiles mailed, so the operator gets one mail about it, not two.
    const bool notSentMailed = SubmitSession(*this);
    if (IsFolder(night.capturedSession) && !notSentMailed) {
        station::WriteLogLine("CapturedSession still in CapturedFiles after its run, left there : " +
                                     night.capturedSession);
        std::string camera = std::to_string(state_.stationCamera);
        MailNight("Orvi " + camera + " Session not submitted",
                  "Orvi " + camera + " The session " + night.sessionName +
                      " could not be moved out of CapturedFiles; it is left there for the operator.");
    }
    return true;
}

// Every line, with its comment cut, is checked against each key, so a later line overwrites the
// value of an earlier one and a key missing from the file leaves its field untouched. Each line is
// logged once however many keys it matches.
void Duskwatch::ReadNightSettings(bool first) {
    NightRun& night = state_.night;
    if (first) state_.testSession.clear();
    station::SettingsFile ini = station::SettingsFile::Load(IniPath());
    for (size_t i = 0; i < ini.Lines().size(); ++i) {
        // Line numbers in KeyLine count from 1.
        station::KeyLine line{static_cast<int>(i + 1), station::CutComment(ini.Lines()[i])};
        auto matches = [&](const station::IniKey& key) { return station::KeyMatches(key, line.line); };
        bool logged = false;
        auto log = [&] {
            if (!logged) station::WriteLogLine(line.line);
            logged = true;
        };
        if (matches(station::ini::kArchiveFlag)) {
            log();
            night.archiveFlag = static_cast<int32_t>(ini.ValueOf(station::ini::kArchiveFlag, line).integer);
        }
        if (matches(keys::kTestSession)) {
            log();
            station::WriteLogLine(line.line);
            // Read only on the first run; later runs keep the session path RunOneSession was
            // given.
            if (first) state_.testSession = TestSessionOf(ini.ValueOf(keys::kTestSession, line).text);
        }
        if (matches(station::ini::kDetectProcesses)) {
            log();
            night.processes = static_cast<int32_t>(ini.ValueOf(station::ini::kDetectProcesses, line).integer);
        }
        if (matches(keys::kNightSunAngle)) {
            log();
            night.sunAngle = ini.ValueOf(keys::kNightSunAngle, line).real;
        }
        if (matches(station::ini::kCaptureProgram)) {
            log();
            night.program = ini.ValueOf(station::ini::kCaptureProgram, line).text;
        }
        if (matches(station::ini::kCameraList)) {
            log();
            night.cameraList = ini.ValueOf(station::ini::kCameraList, line).text;
        }
        if (matches(station::ini::kFirstCamera)) {
            log();
            night.firstCamera = ini.ValueOf(station::ini::kFirstCamera, line).text;
        }
    }
}

// Returns the full path under CapturedFiles, e.g. "Night1  " gives stationFolder +
// "CapturedFiles/Night1". Blank values, names holding a path separator, "." and ".." and snapshot
// folder names give an empty result. Whether the folder exists is checked later by RunOneSession.
std::string Duskwatch::TestSessionOf(const std::string& value) const {
    std::string name = TrimmedRight(value);
    if (name.empty()) return "";
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
        station::WriteLogLine("TestSession= \"" + name +
                                     "\" names no folder directly under CapturedFiles: no test session");
        return "";
    }
    if (common::station::IsSnapshotFolderName(name)) {
        station::WriteLogLine("TestSession= \"" + name + "\" names a live viewer's snapshot folder, not a session: no test session");
        return "";
    }
    return state_.stationFolder + "CapturedFiles/" + name;
}

// Appends the camera of each name that parses as an FF file, in listing order and without
// duplicates, to what sessionCameras already holds; with no FF files the list is left unchanged.
void Duskwatch::FindSessionCameras() {
    NightRun& night = state_.night;
    std::vector<std::string> files;
    station::ListFiles(files, night.capturedSession, "FF_*.bin");
    for (const std::string& file : files) {
        const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(fs::path(file).filename().string());
        if (!f) continue;  // listed by the mask, but no FF file
        const int32_t value = f->camera;
        if (std::find(night.sessionCameras.begin(), night.sessionCameras.end(), value) == night.sessionCameras.end()) {
            night.sessionCameras.push_back(value);
        }
    }
}

// Empty when every folder under CapturedFiles has been run or is passed over.
std::string Duskwatch::NewestSessionLeft() const {
    std::string newest;
    NewestSubfolder(state_.stationFolder + "CapturedFiles/*", newest, SessionToPassOver());
    return newest;
}

// The lambda holds this rather than a copy, so it sees sessionsRun_ as it is when called,
// including sessions added after it was made.
std::function<bool(const std::string&)> Duskwatch::SessionToPassOver() const {
    return [this](const std::string& session) {
        // A live viewer's snapshots: no session, never processed, moved or named in a log.
        if (common::station::IsSnapshotFolderName(fs::path(session).filename().string())) return true;
        if (std::find(sessionsRun_.begin(), sessionsRun_.end(), session) != sessionsRun_.end()) return true;
        if (!SessionBeingCaptured(session)) return false;
        station::WriteLogLine("Session still being captured, left for a later night : " + session);
        return true;
    };
}

// Returns the capture as it stood when it ended; an empty session in it makes RunOneSession take
// the newest folder under CapturedFiles instead.
std::optional<RunningCapture> Duskwatch::WaitForCaptureOfStation() {
    const std::optional<RunningCapture> found = FindRunningCapture(state_.stationFolder);
    if (!found) return std::nullopt;
    station::WriteLogLine("A capture of this station runs already (" +
                          (found->session.empty() ? std::to_string(found->processes) + " capture program(s) in " +
                                                        state_.stationFolder
                                                  : "session " + found->session) +
                          ") : no second capture is started, the night waits for it to end");
    view_.SetCaption("Test", "Waiting for the running capture");
    RunningCapture waited = WaitForRunningCapture(state_.stationFolder, *found, SleepUnlessStopped);
    station::WriteLogLine("The running capture has ended" +
                          (waited.session.empty() ? std::string() : " : session " + waited.session));
    return waited;
}

// Sets exitCode as well as returning the text: the code read from the capture log when it has one,
// otherwise kCaptureEndUnknown, with text telling a missing log apart from a log that has no end.
std::string Duskwatch::EndOfCaptureWaitedFor(CaptureProgram program, const RunningCapture& capture,
                                             int& exitCode) const {
    // Not this scheduler's child: its capture log tells how it ended.
    const std::optional<int> code =
        capture.log.empty() ? std::nullopt : common::station::CaptureLogExitCode(capture.log);
    if (code) {
        exitCode = *code;
        return CaptureExitText(program, *code);
    }
    exitCode = kCaptureEndUnknown;
    return capture.log.empty() ? std::string("the capture that ran ended, how is unknown")
                               : "the capture did not finish its run (its log " + capture.log + " has no end)";
}

void Duskwatch::MailNight(const std::string& subject, const std::string& line) {
    MailNight(subject, std::vector<std::string>{line});
}

// Builds the whole job each time: the body gets the rule and the automated-mail line appended, the
// recipients are read afresh and the attachments are cleared. The job is cleared after sending so
// the next mail starts blank.
void Duskwatch::MailNight(const std::string& subject, const std::vector<std::string>& lines) {
    state_.mail.subject = subject;
    state_.mail.body = lines;
    state_.mail.body.push_back(kMailRule);
    state_.mail.body.push_back(kMailAutomatedLine);
    state_.mail.recipients = MailRecipients();
    state_.mail.attachments.clear();
    Button1Click();
    state_.mail.Clear();
}

// The exit code is kExitStopSignalBase plus the signal number, so the signal can be read back from
// it.
void Duskwatch::CloseOnStopSignal(int signal) {
    station::WriteLogLine(std::string("Stop signal ") + os::StopSignalName(signal) +
                                 " received : the scheduler closes" + (state_.busy ? " before the night has ended" : ""));
    state_.busy = false;
    FormClose(kExitStopSignalBase + signal);
}

// The cameras are switched off only if they are powered and power control is enabled, but powered
// is cleared either way. If mailing throws a std::exception, the half-built job is cleared and the
// error logged, and the scheduler still closes with kExitNightFailed.
void Duskwatch::NightRunFailed(const std::string& what) {
    forms::ReportException(forms::ExceptionKind::Handler, what);
    try {
        if (state_.powered && state_.powerEnabled) {
            station::WriteLogLine("Power Camera OFF");
            RunBatchFile("camera_off.bat");
        }
        state_.powered = false;
        std::string camera = std::to_string(state_.stationCamera);
        MailNight("Orvi " + camera + " Night run failed", "Orvi " + camera + " The night run stopped: " + what);
    } catch (const std::exception& e) {
        state_.mail.Clear();
        station::WriteLogLine(std::string("The night run's failure could not be mailed: ") + e.what());
    }
    state_.busy = false;
    station::WriteLogLine("CloseForm called !!!!" + what + "!!!!");
    FormClose(kExitNightFailed);
}

}  // namespace scheduler
