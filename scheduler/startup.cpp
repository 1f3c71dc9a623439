// Duskwatch's start-up (FormCreate): the steps in the order the header lists them.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <typeinfo>

#include "lib/station/log.h"
#include "base/local_time.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"
#include "scheduler/instances.h"
#include "scheduler/kept_mails.h"
#include "scheduler/mail_job.h"

namespace scheduler {
namespace {

std::string CurrentFolder() {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    return folder;
}

}  // namespace

Duskwatch::Duskwatch(DuskwatchView& view) : view_(view) {}

Duskwatch::~Duskwatch() = default;

void Duskwatch::CriticalError(const std::string& boxText, const std::string& logLine) {
    // Also for whoever started the program (a cron line mails it): where the station's files
    // cannot be read there is no log either.
    std::string said = "Duskwatch: " + boxText + ": Critical Error\n";
    const std::string logFolder = std::filesystem::path(station::LogFileName()).parent_path().string();
    std::error_code ec;
    if (!std::filesystem::is_directory(logFolder, ec))
        said += "Duskwatch: no log written: " + logFolder +
                " does not exist (Duskwatch starts in the station folder ORVI)\n";
    std::fputs(said.c_str(), stderr);
    view_.ErrorBox(boxText + "\n" + "Critical Error");
    station::WriteLogLine(logLine);
    FormClose(kExitCriticalError);
}

void Duskwatch::RefuseSecondScheduler(int32_t board, int holder) {
    const std::string camera = std::to_string(state_.stationCamera);
    const std::string line = "Orvi " + camera + " Duskwatch " + std::to_string(::getpid()) +
                             " did not start: Duskwatch " + (holder > 0 ? std::to_string(holder) + " " : "") +
                             "runs for this station (" + state_.stationFolder + ") and board " +
                             std::to_string(board);
    station::WriteLogLine(line);
    MailNight("Orvi " + camera + " Scheduler not started", line);
    station::WriteLogLine("CloseForm called !!!!A scheduler of this station and board runs!!!!");
    FormClose(kExitSchedulerRunning);
}

void Duskwatch::FormCreate() {
    // 1. Start values.
    std::string here = CurrentFolder();
    state_ = SchedulerState{};
    state_.stationFolder = here + "/";
    state_.busy = true;
    state_.powered = false;
    state_.powerEnabled = false;
    state_.testSession.clear();
    state_.notes.clear();
    state_.stationCamera = -99;
    view_.SetCaption("OrviDir", "OrviDir : " + here);

    // One scheduler per station and board. A second one touches nothing of the first one's:
    // its log has a name of its own, and it neither deletes logs nor powers the cameras. A folder
    // without the station's configuration is no station: it ends below (step 4) and is left as
    // it was, without a lock file.
    const int32_t board = BoardNumberOf(state_.stationFolder);  // no log yet: nothing logged
    int holder = 0;
    std::string lockProblem = "no " + IniPath();
    std::error_code ec;
    const SchedulerLock::Outcome lock = std::filesystem::is_regular_file(IniPath(), ec)
                                            ? lock_.Take(state_.stationFolder, board, &holder, &lockProblem)
                                            : SchedulerLock::Outcome::Unavailable;
    const bool second = lock == SchedulerLock::Outcome::HeldByAnother;
    ownsCameras_ = !second;

    // 2. The log, named by the local start time.
    startedAt_ = NowUnixSeconds();
    station::SetLogFileName(here + "/logs/DuskwatchGUI" + station::DateTimeNameText(LocalFromUnix(startedAt_)) +
                                   (second ? "_" + std::to_string(::getpid()) : std::string()) + ".log");
    station::WriteLogLine("------------Procedure FormCreate------------");
    station::WriteLogLine("OrviDir : " + view_.Caption("OrviDir"));
    if (lock == SchedulerLock::Outcome::Unavailable) {
        station::WriteLogLine("No scheduler lock, a second scheduler would not be noticed : " + lockProblem);
    }

    // 3. Logs older than a week go.
    if (!second) DeleteOldLogs(here + "/logs/", 7);
    // The mails an earlier night of this board could not send; the scheduler holding the lock
    // alone owns them (a folder without the station's configuration gets no file either).
    if (!second && std::filesystem::is_regular_file(IniPath(), ec)) {
        state_.keptMailsFile = KeptMailsFile(state_.stationFolder, board);
        LoadKeptMails(state_);
    }

    try {
        // 4. The station configuration must be there.
        if (!std::filesystem::is_regular_file(IniPath())) {
            CriticalError(here + "/OrviGUI.ini not found", "CloseForm called !!!!OrviGUI.ini not found!!!!");
        }
        // 5-11. The station camera, its site and the sun angle.
        ReadOrviGuiIni();
        if (!std::filesystem::is_regular_file(state_.stationFolder + "DonglesConfig.txt") &&
            state_.stationCamera == -99) {
            CriticalError(here + "/DonglesConfig.txt not found",
                          "CloseForm Called !!!!DonglesConfig.txt not found!!!!");
        }
        if (state_.stationCamera == -99) TakeCameraFromDongles();
        view_.SetCaption("Orvinumber", "OrviNumber : " + std::to_string(state_.stationCamera));
        if (state_.stationCamera == -99) {
            CriticalError("OrviNumber must be different from -99", "CloseForm !!!!!OrviNumber = -99!!!!");
        }
        if (!std::filesystem::is_regular_file(state_.stationFolder + "Cal/CameraSites.txt")) {
            CriticalError(here + "/Cal/CameraSites.txt not found",
                          "CloseForm called !!!!Cal/CameraSites.txt not found!!!!");
        }
        ReadCameraSite();
        ReadSunAngle();
    } catch (const std::exception& e) {
        // A value that does not convert, a line too short: the night cannot be timed.
        CriticalError(e.what(), std::string("CloseForm called !!!!") + e.what() + "!!!!");
    }
    if (second) RefuseSecondScheduler(board, holder);
    SendKeptMails(state_);

    // 12-13. The power window and tonight's sun times.
    ShowPowerWindow();
    ShowSunTimes();
    // 14-16. Disk space, power times, timer intervals.
    FirstDiskCheck();
    ShowAutoPowerTimes();
    TimerPlan plan = PlanTimers();
    // 18 before 17: a night run inside the start-up ends the process.
    SecondDiskCheck();
    ArmTimers(plan);
}

}  // namespace scheduler
