// Duskwatch's start-up (FormCreate): the steps in the order the header lists them.
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <typeinfo>

#include "controller/shared/log.h"
#include "platform/os/local_time.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"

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
    view_.ErrorBox(boxText + "\n" + "Critical Error");
    controller::WriteLogLine(logLine);
    FormClose(kExitCriticalError);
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

    // 2. The log, named by the local start time.
    startedAt_ = NowUnixSeconds();
    controller::SetLogFileName(here + "/logs/DuskwatchGUI" +
                               controller::DateTimeNameText(LocalFromUnix(startedAt_)) + ".log");
    controller::WriteLogLine("------------Procedure FormCreate------------");
    controller::WriteLogLine("OrviDir : " + view_.Caption("OrviDir"));

    // 3. Logs older than a week go.
    DeleteOldLogs(here + "/logs/", 7);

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
