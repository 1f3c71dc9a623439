#pragma once
// The night's post-processing: after the capture nobody is there, so the scheduler validates the
// captured session's FF files (binaudit), updates every camera's calibration (platerefit),
// applies the calibrations to the night's detection file (platesky; spotterbatch first makes
// the file again when the session has none) and checks, camera by camera, that the calibration
// named in the detection file is newer than the night's first FF file. A camera whose
// calibration is older is recalibrated at falling star counts down to TessanMinimum=; one that
// still fails is mailed to the operator with a thumbnail sheet (ffsheet), and FF files of it are
// picked for the submission.
//
// Every program is a bare name started from the station folder with an argument vector (paths
// are single arguments, never split or quoted) and waited for at most ChildTimeLimitHours=
// hours of the clock (default 4): one that runs longer is ended in order, logged, noted and
// mailed ("Orvi <camera> Program ended"), and the night goes on. Its output goes to the
// scheduler's log. A stop signal ends the running program and leaves by NightStopped.
//
// Where the old behaviour lost data or looped, this one:
//   - re-runs the calibration and Apply once when the session has no AutoCalUpdate.log, then
//     mails the problem and goes on (no endless Calibrate <-> check);
//   - runs no platesky without a detection file (it would wait in its file dialog);
//   - replaces the detection file by platesky's copy only after exit code 0, by one rename over
//     it; otherwise the copy (partial or stale) is removed;
//   - detects the session again when the capture left FF files undetected (a hung detector)
//     and adds the new tracks to the night's detection file without losing or doubling any;
//   - takes a CAL time that does not read as no CAL line (logged);
//   - trims CAL lines before they become names.
//
// The night run calls it as
//   PostProcessing(state, [&] { return view.Caption("Test"); }, [&] { duskwatch.Button1Click(); }).Calibrate();
// and the submission then reads state.detectInfoFile, state.calLines and
// state.extraBinList.
#include <functional>
#include <string>
#include <vector>

#include "lib/station/launch.h"
#include "scheduler/state.h"

namespace scheduler {

// The calibration time of a CAL line: "CAL_" + six digits form, or "CAL" + three digits form.
bool CalLineTime(const std::string& line, bool sixDigitForm, long double& unixSeconds);

// The six digits hhmmss of the UT time of a local time of the zone in force (TZ).
std::string UtDigitsOfLocal(int year, int month, int day, int hour);

class PostProcessing {
public:
    // testCaption gives the window's Test label; sendMail sends state.mail (the mail job) and
    // leaves clearing it to the caller.
    PostProcessing(SchedulerState& state, std::function<std::string()> testCaption,
                   std::function<void()> sendMail);

    // The entry point: binaudit, platerefit, Apply when cameras were updated, then the check.
    void Calibrate();
    // Finds the detection file (spotterbatch when there is none), runs platesky on it and swaps
    // in platesky's copy.
    void Apply();
    // The check of every session camera's calibration, the recalibration and the mails.
    void CheckFTPDetectInfo();

private:
    struct CalFound {
        bool found = false;
        bool readable = false;
        std::string line;
        long double time = 0;
    };

    void CalibrateSteps();
    // When the capture left FF files undetected (its CaptureStats.log says how many), the batch
    // detector detects the session again and its tracks of the FF files without a track are
    // added to the night's detection file; the count and the outcome are logged, noted and
    // mailed. Once per post-processing.
    void DetectUndetected();
    void CopyIntoArchive(const std::vector<std::string>& ffNames);
    // Starts a program and waits for it, at most ChildTimeLimitHours= hours of the clock: one
    // that runs longer is ended, logged, noted and mailed, and its exit code is returned.
    int RunProgram(const std::string& program, const station::LaunchArguments& arguments);
    double ChildTimeLimitHours() const;
    int RunSpotterbatch();
    void FindDetectInfoFile();
    CalFound FindCalLine(const std::string& camera);
    void Note(const std::string& text);
    void SendMail(const std::string& subject, const std::vector<std::string>& body,
                  const std::vector<std::string>& attachments);
    std::string Ini() const { return state_.stationFolder + "OrviGUI.ini"; }
    std::string Captured() const;  // the captured session, ending with '/'
    std::string AutoCalLog() const { return Captured() + "AutoCalUpdate.log"; }

    SchedulerState& state_;
    std::function<std::string()> testCaption_;
    std::function<void()> sendMail_;
    bool undetectedChecked_ = false;
};

}  // namespace scheduler
