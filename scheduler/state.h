#pragma once
// What the scheduler's handlers share: the program-wide values that the start-up sets and that
// live until the process ends, and the values of the night run in progress, which every night
// run (also a nested run for a further captured session) makes afresh.
#include <cstdint>
#include <string>
#include <vector>

#include "scheduler/sun_times.h"

namespace scheduler {

// A mail waiting for the mail job: filled by its sender, consumed (and cleared) by the job.
struct MailJob {
    std::string subject;
    std::vector<std::string> body;
    std::vector<std::string> recipients;
    std::vector<std::string> attachments;
    void Clear();
};

// The night run in progress.
struct NightRun {
    int32_t archiveFlag = 0;        // archive_flag= (0 when missing)
    int32_t processes = 0;          // #detect_processes= (0 when missing)
    long double sunAngle = 0.0L;    // SunAngle= (0 when missing)
    std::string program;            // CaptureProgram= without blanks
    std::string cameraList;         // cameralist=, raw
    std::string firstCamera;        // 1st_Camera_number=, raw
    std::string baseFolder;         // the station folder less its "/ORVI" part, ending with '/'
    std::string capturedSession;    // full path of the session folder
    std::string archivedSession;    // the same below ArchivedFiles
    std::string sessionName;        // the session folder's name
    std::vector<int32_t> sessionCameras;  // distinct cameras of the session's FF files
    int32_t boardNumber = 0;        // from Sensoray812_config.txt
};

struct SchedulerState {
    std::string stationFolder;      // the current folder at start, ending with '/'
    bool busy = true;               // the night run has not finished
    bool powered = false;           // the cameras are (or may be) on
    bool powerEnabled = false;      // "PowerCamera=true": the camera batch files run at all
    int32_t stationCamera = -99;    // -99: none settled
    long double sunAngle = 0.0L;    // SunAngle= at start-up, degrees
    std::string testSession;
    std::vector<std::string> notes;  // the night's event lines
    MailJob mail;
    // The mails the sender could not be given (kept_mails.h), oldest first, and the file where
    // they wait for the next night (empty: kept for this process's life only).
    std::vector<MailJob> keptMails;
    std::string keptMailsFile;

    SunSite site;                   // the station camera's site and the zenith 90 - SunAngle
    SunTimes sun;                   // tonight's sunset and the next sunrise

    // What the post-processing found for the submission: the night's detection file, the CAL
    // line of each checked camera, and the extra FF files to send (kept across post-processing
    // calls; the submission empties the last two).
    std::string detectInfoFile;
    std::vector<std::string> calLines;
    std::vector<std::string> extraBinList;

    // The programs a killed scheduler left running have been looked for (once a run).
    bool leftProgramsLookedAt = false;

    NightRun night;
    // Starts a night run: every night-run value back to its start value.
    NightRun& BeginNightRun();
};

// The captured session's path with its "CapturedFiles" folder below the station folder made
// "ArchivedFiles"; "CapturedFiles" elsewhere in the path (above the station, in the session's
// name) stays. A path that is not below the station's "CapturedFiles" folder (any letter case)
// comes back unchanged.
std::string ArchivedSessionPath(const std::string& stationFolder, const std::string& capturedSession);

// The last part of a session path (a trailing '/' ignored).
std::string SessionNameOf(const std::string& sessionPath);

}  // namespace scheduler
