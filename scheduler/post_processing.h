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
//   - trims CAL lines before they become names;
//   - takes no empty or header-less file for the night's detection file (a detector stopped by
//     a full disk leaves one), and leaves none: a failed spotterbatch run is logged and what it
//     wrote is removed;
//   - merges the capture's subset files first when the capture could not write its merged
//     file (a full disk), with the capture's own merge, so that the night's tracks are the
//     ones the capture's detectors found;
//   - takes on a session whose post-processing was cut short (its scheduler killed while a
//     program ran on): it waits for the programs left running (never for the operator's own
//     runs or a live scheduler's children; one past its time limit is ended), merges every
//     track the cut run and its programs left once, and never takes platesky's copy for the
//     night's detection file (cut_runs.h);
//   - takes a camera without a summary line in an AutoCalUpdate.log that exists (an empty
//     log: platerefit stopped on a full disk) for a camera whose calibration failed.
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

// The capture's subset detection files ("FTPdetectinfo_*_Subset.txt" beginning with their
// count line, as the capture makes them) in a session folder, in listing order, as full paths.
std::vector<std::string> SubsetFilesIn(const std::string& folder);

// True when a session folder holds the capture's subset files but no detection file of the
// night: their tracks are nowhere else.
bool TracksOnlyInSubsetFiles(const std::string& folder);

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
    // Waits, once a scheduler run, while post-processing programs that a killed scheduler left
    // run in the station folder (left_programs.h). Each may run ChildTimeLimitHours= hours of
    // the clock from its own start: one that runs longer is ended, and that is logged, noted and
    // mailed once.
    void WaitForLeftPrograms();
    // When the capture left FF files undetected (its CaptureStats.log says how many), or its
    // subset files had to be merged after it, the batch detector detects the session again and
    // its tracks of the FF files without a track are added to the night's detection file; the
    // count and the outcome are logged, noted and mailed. Once per post-processing.
    void DetectUndetected();
    void CopyIntoArchive(const std::vector<std::string>& ffNames);
    // Starts a program and waits for it, at most ChildTimeLimitHours= hours of the clock: one
    // that runs longer is ended, logged, noted and mailed, and its exit code is returned.
    int RunProgram(const std::string& program, const station::LaunchArguments& arguments);
    double ChildTimeLimitHours() const;
    // Runs the batch detector on the captured session. When it fails, what it wrote into the
    // archived session (a file new or changed since it started) is removed: a partial or empty
    // output is never left to pass for the night's detections.
    int RunSpotterbatch();
    // DetectInfoFile := the last detection file of the archived session, in listing order,
    // that is no subset file and begins with its count line.
    void FindDetectInfoFile();
    // When the archived session has no detection file but subset files, merges them as the
    // capture does into the name the capture gives its merged file. The capture that left them
    // so (killed, or on a full disk) may not have detected every FF file: the session is then
    // detected again as when the capture counts FF files left undetected.
    void MergeSubsetsWhenNoDetectionFile();
    // The night's detection file, made when missing: the subset files merged, else spotterbatch.
    void EnsureDetectInfoFile();
    CalFound FindCalLine(const std::string& camera);
    // True when the lines of an AutoCalUpdate.log hold a summary line of the camera.
    static bool HasSummaryOf(const std::vector<std::string>& logLines, const std::string& camera);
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
    bool subsetsMerged_ = false;  // the post-processing merged the capture's subset files
};

}  // namespace scheduler
