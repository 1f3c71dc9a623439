#pragma once
// OrviGUI, the station operator's window: its form, its unit-wide state, its start-up
// (FormCreate) and the launch step every handler starts its programs with.
#include <optional>
#include <string>
#include <vector>

#include "controller/controller_state.h"
#include "lib/station/launch.h"
#include "lib/station/notes_mail.h"
#include "platform/forms/form.h"

namespace orvigui {

class OrviGui : public station::LaunchHost {
public:
    // The controller of the station folder (the program's current folder).
    explicit OrviGui(std::string stationFolder);

    // Shows the window, runs FormCreate, then the window's event loop until it is closed.
    int Run();

    // The form's handlers.
    void FormCreate();
    void ManualClick();
    void FTPClick();
    void Button1Click();

    // The session pipeline's steps and their buttons.
    void CheckFTPDetectInfo();   // session check
    void Calibrate();            // the automatic calibration update for camcal
    void AutoCalClick();
    void NudgeCalClick();
    void ManCalClick();
    void ReprocessClick();
    void PlateSkyClick();
    void ApplyCalDetectInfo();
    // The confirmation step; false when the review did not end (trackvet ended with a code
    // other than 0): the session run then stops before packaging.
    bool Confirmation();
    void ConfirmationExeClick();
    void SubmissionClick();
    // The packaging of SubmissionClick; false when it refused or stopped (no session to package,
    // a file that could not be copied, a folder that could not be moved): the session then
    // stays where it is and must not be sent.
    bool Package();
    void MoveToWorkingDirClick();
    void ChooseSessionClick();
    void SubmittedSessionClick();
    void ArchiveZipClick();
    void CaptureAndDetectClick();
    void EyepieceClick();
    void SkyPlotClick();
    void ClipReelClick();
    void ShowerMatchClick();
    void ThumbnailsClick();
    void SingleFileViewerClick();
    void UserNotablesClick();
    void oneSessionClick();
    void FullAutoClick();

    // The launch step from the station folder; sets ExitCode (99 when the start failed).
    station::LaunchResult Launch(const std::string& program, const station::LaunchArguments& arguments,
                                        const std::string& startName);
    // The same launch step, its exit code kept by the caller alone (ExitCode unchanged).
    station::LaunchResult LaunchLocal(const std::string& program, const station::LaunchArguments& arguments,
                                             const std::string& startName);

    ControllerState& State() { return state_; }
    forms::Form& Form() { return form_; }

    // What the launch step asks of the window.
    void ShowStatus(const std::string& text) override;
    void PumpAndPause() override;
    void EditTextFile(const std::string& path) override;

private:
    void BuildForm();
    void BindHandlers();
    // The station folder with '/' (every path below is built from it).
    std::string Station() const { return state_.stationFolder + "/"; }
    // The session check's per-camera pass; false when the check ends there.
    bool CheckCamera(size_t j, bool& thumbnailsBuilt);
    void CheckCalibrationResults();
    bool NudgeUpdate(const std::string& camera);
    // The detector run on CapturedSession; returns its exit code.
    int DetectorRun();
    // The merged detection file of ArchivedSession into DetectInfoFile (kept when none), logged
    // and shown.
    bool IsNightDetectionFile(const std::string& file);
    void FindDetectInfoFile();
    // The applier's copy swapped in for the file after its run.
    void SwapAfterApplier(const std::string& file, int exitCode);
    // The confirmed detection file of a folder (neither "Subset" nor "pre-confirmation"),
    // logged and shown with the caption; empty when none.
    std::string ConfirmedDetectInfo(const std::string& folder, const std::string& caption);
    // False, said in the log, the status and an error box, when trackvet started and ended with
    // a code other than 0: its review of `what` (a session, a detection file) did not end.
    bool ReviewEnded(const std::string& program, const station::LaunchResult& result, const std::string& what);
    // The open dialog for a detection file, shown again after every cancel while someone
    // answers; nothing when nobody does.
    std::optional<std::string> ChooseDetectInfoFile();
    // The submission folder of the session (SubmissionFiles/<submission name>).
    std::string SubmissionPath() const;
    std::string SubmissionNameOf() const;
    // Copies the operator's notes ("User_Notables_*.txt") of a reviewed folder into a
    // submission's FTP folder, replacing the copies there: packaging fills the folder so, and the
    // FTP press brings it up to date with what was typed since. False when a copy failed (a
    // folder without notes is logged and is no failure).
    static bool CopyNotes(const std::string& reviewedFolder, const std::string& ftpFolder);
    // Removes what packaging had copied into the FTP folder, logs and shows why it stopped; false.
    bool StopPackaging(const std::string& ftpFolder, const std::string& why);
    // Moves the session's folders into the submission, each whole or not at all; when one
    // cannot move, those moved before go back and the reason comes back (empty: all moved).
    std::string MoveSessionIn(const std::string& submission, bool confirmedFolder);
    // Why the selected session cannot be acted on (empty when it can): no session or no session
    // name; WorkingSessionProblem: no folder CapturedFiles/<session>; PackagingProblem: also a
    // capture still writing the session, or no camera for the submission's name;
    // PackagedSessionProblem: no submission folder.
    std::string SessionNameProblem() const;
    // The same for a session folder a handler uses (its last part the session's name).
    std::string SessionFolderProblem(const std::string& folder, bool mustExist) const;
    std::string WorkingSessionProblem() const;
    std::string PackagingProblem() const;
    // A capture run that still writes the session's captured folder (empty when none does): its
    // session is neither checked, confirmed nor packaged until the capture has ended.
    std::string CaptureProblem(const std::string& session) const;
    std::string PackagedSessionProblem() const;
    // After a tool's run: logs program + " terminated" and its exit code; the status is cleared,
    // or, for a code other than 0, says caption + " ended with exit code " + code (logged too).
    void ShowToolEnd(const std::string& program, const std::string& caption, int code);
    // A handler's refusal: logged, shown in the status and in an error box as what + " : " +
    // problem; false.
    bool Refuse(const std::string& what, const std::string& problem);
    // The names of the folders under CapturedFiles, in listing order, but the live viewers'
    // snapshot folders: those are no sessions, never listed, chosen or packaged.
    std::vector<std::string> CapturedSessionFolders() const;
    // The session folders under CapturedFiles that are not named as sessions, logged and shown
    // with a warning: they are listed but never packaged.
    void WarnOfOddSessionFolders();
    // Steps shared by the two runs for the first session of SessionList: its names, its
    // per-session log; false (logged and shown) when no camera is configured.
    bool StartSession();
    // A session without FF files packaged with an empty notes file, on the operator's Yes.
    void PackageWithoutVideo();
    // The fresh start-up log name after a session's run.
    void FreshLogName();
    void ReceivedCameras(const std::string& folder);
    void SelectFirstSession(int& stationCamera);
    void CamerasFromSettings(int& stationCamera);
    void CamerasFromDongles(int& stationCamera);

    ControllerState state_;
    station::MailJob mailJob_;  // the mail Button1Click sends
    forms::Form form_;
};

// The program: OrviGUI on the current folder; it takes no arguments (any given are ignored).
// Returns the exit code.
int RunOrviGui(const std::vector<std::string>& args);

}  // namespace orvigui
