#pragma once
// Duskwatch, the unattended night scheduler: started once for each night in the station folder,
// it checks the station's configuration, computes tonight's sunset and the next sunrise, checks
// the free disk space, arms its timers and waits; the night run ends the process.
//
// The start-up (FormCreate) in order:
//   1-3   state, the log logs/DuskwatchGUI<yyyymmddhhmmss>.log, old logs deleted (never the
//         one being written); a second scheduler of the station and board (its lock held)
//         logs into a log of its own, deletes nothing, and after reading the settings logs
//         and mails why it does not start and ends with kExitSchedulerRunning
//   4-11  OrviGUI.ini, DonglesConfig.txt, Cal/CameraSites.txt and SunAngle=: every setting the
//         night needs; a missing or wrong one is a Critical Error (box, "CloseForm" log line,
//         exit code kExitCriticalError), never a silent wait
//   12-13 the power window for a hardware timer, tonight's sunset and sunrise
//   14-15 the first disk check (Disk Full mail), the automatic power times
//   16    the timer intervals, as differences of UT instants (a daylight-saving change inside
//         the wait does not shift them)
//   18    the second disk check (LOW mail), made before the timers are armed, because a night
//         run inside the start-up ends the process
//   17    timers 1-4 armed (or their handlers run at once)
//
// The night driver: the countdown (TimerProc1), camera power on and off (TimerProc3, TimerProc4)
// and the night run (TimerProc2), started by its timer at dusk, by the start-up, or by Alt+S
// while the night run has not started (FormKeyDown). The night run captures, waits for the
// other boards' schedulers, powers the cameras off, post-processes the session and submits it,
// then every other session left under CapturedFiles once each, and ends the program. An error
// in it is logged, powers the cameras off, is mailed and ends the program with
// kExitNightFailed, so no idle scheduler is left for the next night to wait for. A stop signal
// (SIGTERM, SIGINT, SIGHUP) at any moment goes through FormClose (night_stop.h).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/station/key_lines.h"
#include "platform/forms/simple_timer.h"
#include "scheduler/capture_programs.h"
#include "scheduler/duskwatch_view.h"
#include "scheduler/instances.h"
#include "scheduler/running_captures.h"
#include "scheduler/state.h"

namespace scheduler {

struct SubmissionPaths;

// The timer intervals of step 16, in milliseconds.
struct TimerPlan {
    long double delay = 0;        // to the night run; 0: at once
    uint32_t powerOn = 0;         // to camera_on.bat; 0: at once
    bool powerOff = false;        // a power-off time exists (a sunrise tonight)
    int64_t powerOffInterval = 0; // to camera_off.bat; <= 0: at once
};

class Duskwatch {
public:
    explicit Duskwatch(DuskwatchView& view);
    ~Duskwatch();
    Duskwatch(const Duskwatch&) = delete;
    Duskwatch& operator=(const Duskwatch&) = delete;

    // Steps 1-18. Ends the process (through FormClose) on a Critical Error or any other
    // start-up error; returns with the timers armed.
    void FormCreate();

    // Powers the cameras off when they may be on, and ends the process with the code.
    [[noreturn]] void FormClose(int exitCode);
    // A stop signal (SIGTERM, SIGINT, SIGHUP): logged, then the form's close with exit code
    // 128 + signal.
    [[noreturn]] void CloseOnStopSignal(int signal);

    // The timers' handlers and the mail job.
    void TimerProc1();  // every second until the night run: the countdown
    void TimerProc2();  // the night run
    void TimerProc3();  // camera power on
    void TimerProc4();  // camera power off
    void Button1Click();  // sends the mail job in state().mail

    // A key in the window (or the input script): Alt+S powers the cameras on and starts the
    // night run at once, only while it has not started; no other key does anything.
    void FormKeyDown(int key, bool alt);
    bool NightStarted() const { return nightStarted_; }
    // The submission of the night's session: packaging into SubmissionFiles/, the zip in
    // Submitted/, its upload and check, the earlier zips, then the archive of old submissions.
    // True when the night could not be sent (and the operator was mailed why).
    bool MoveToSubmission();
    // Zips submission folders older than MaxDaysToKeep= days into the archive root and removes
    // them once their zip tested good.
    void ArchiveZipClick();
    // When a file or folder was made, as a local date-time number (FileCreationTimeLocal
    // unless a test gives its own: Linux file systems cannot be told a creation time).
    using CreationTimeProvider = std::function<long double(const std::string& path)>;
    void SetCreationTimeProvider(CreationTimeProvider provider) { creationTime_ = std::move(provider); }

    // Runs one of the operator's batch files (camera_on.bat, camera_off.bat) from the station
    // folder through /bin/sh, waits for it and logs and notes its exit code.
    int RunBatchFile(const std::string& name);

    SchedulerState& State() { return state_; }
    DuskwatchView& View() { return view_; }
    // Timers 1-4 (index 1..4; null before they are made and after a handler freed one).
    std::unique_ptr<forms::TSimpleTimer>& Timer(int number) { return timers_.at(number - 1); }

private:
    [[noreturn]] void CriticalError(const std::string& boxText, const std::string& logLine);
    // A scheduler of this station and board runs already: logged, mailed, and this one ends.
    [[noreturn]] void RefuseSecondScheduler(int32_t board, int holder);
    void ReadOrviGuiIni();          // step 5
    void TakeCameraFromDongles();   // step 7
    void ReadCameraSite();          // step 10
    void ReadSunAngle();            // step 11
    void ShowPowerWindow();         // step 12
    void ShowSunTimes();            // step 13
    void FirstDiskCheck();          // step 14
    void ShowAutoPowerTimes();      // step 15
    TimerPlan PlanTimers();         // step 16
    void SecondDiskCheck();         // step 18
    void ArmTimers(const TimerPlan& plan);  // step 17
    std::vector<std::string> MailRecipients() const;

    // The night run (night_run.cpp).
    void NightRuns();
    // One session's run; true when the station submits without the operator's confirmation
    // (the night then goes on with the sessions left).
    bool RunOneSession(bool capture, const std::string& session);
    void ReadNightSettings(bool first);
    void FindSessionCameras();
    void MailNight(const std::string& subject, const std::string& line);
    void MailNight(const std::string& subject, const std::vector<std::string>& lines);
    // The submission's steps from the move of the session folders on (submission.h); the
    // reasons the night was not sent are added to notSent. True when the night's zip was sent
    // and verified but could not be moved to Transmitted (what notSent then says).
    bool PackageAndSend(const SubmissionPaths& paths, const station::KeyLineLookup& keyLine,
                        std::vector<std::string>& notSent);
    [[noreturn]] void NightRunFailed(const std::string& what);
    // The newest session under CapturedFiles that the night has not run and that is not being
    // captured (never a live viewer's snapshot folder).
    std::string NewestSessionLeft() const;
    // Whether a picker of the night's session passes over a folder of CapturedFiles: a live
    // viewer's snapshot folder (no session), a session the night has run already, or one still
    // being captured (logged).
    std::function<bool(const std::string&)> SessionToPassOver() const;
    // A capture of the station that this scheduler did not start: logged and waited for; the
    // capture waited for, nothing when none ran.
    std::optional<RunningCapture> WaitForCaptureOfStation();
    // The text shown after "Capturing terminated : " for a capture waited for, and its exit
    // code as its log tells it (kCaptureEndUnknown when it does not).
    std::string EndOfCaptureWaitedFor(CaptureProgram program, const RunningCapture& capture, int& exitCode) const;
    std::string TestSessionOf(const std::string& value) const;
    std::string IniPath() const { return state_.stationFolder + "OrviGUI.ini"; }

    DuskwatchView& view_;
    SchedulerState state_;
    std::array<std::unique_ptr<forms::TSimpleTimer>, 4> timers_;
    int32_t cameras_ = 0;       // Ncameras=
    int32_t nights_ = 0;        // diskspacewarning.days= (first disk check)
    int64_t warningDays_ = 0;   // diskspacewarning.days= (second disk check)
    long double startedAt_ = 0; // the UT instant of "now" in the start-up
    bool nightStarted_ = false;  // the night run has begun: timer 2 and Alt+S do nothing more
    bool instanceMailSent_ = false;
    std::vector<std::string> sessionsRun_;  // the sessions the night run has processed
    CreationTimeProvider creationTime_;
    SchedulerLock lock_;  // held for the life of the process
    bool ownsCameras_ = true;  // false in a second scheduler of the station and board
};

// Deletes the files (not folders) of the folder matching "*.log" that were last modified more
// than `days` days before now, except the log being written (LogFileName); failures are ignored.
void DeleteOldLogs(const std::string& folder, int days);

// The number of whole nights' worth of space, rounded to the nearest, halves to the even one.
int64_t DaysLeft(long double freeBytes, long double bytesPerNight);

// The countdown label: "Time to launch Capturing :    " and the hours, minutes and seconds
// left (each truncated, "0" before a value below 10); nothing left reads 00:00:00.
std::string CountdownText(long double secondsLeft);

// " HOOK: " and what the exception says (" OS " before it for a fatal signal): the line every
// exception leaves in the log.
std::string ExceptionHookText(const std::string& what, bool isOSException);

}  // namespace scheduler
