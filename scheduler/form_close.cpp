// The end of Duskwatch (FormClose) and the operator's camera power batch files.
//
// camera_on.bat and camera_off.bat are the operator's own scripts in the station folder; here
// they are shell scripts run by /bin/sh from the station folder, with no arguments, waited for
// without a time-out. Their exit codes go to the log and to the night's notes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "base/events.h"
#include "base/process.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"
#include "scheduler/mail_job.h"
#include "scheduler/time_text.h"
#include "scheduler/working_set.h"

namespace scheduler {

int Duskwatch::RunBatchFile(const std::string& name) {
    std::string file = state_.stationFolder + name;
    station::WriteLogLine("ExecuteFile : " + file);
    station::WriteLogLine("ParamString : ");
    station::WriteLogLine("StartInString : " + state_.stationFolder);
    TrimWorkingSet();
    os::ProcessOptions options;
    options.workingFolder = state_.stationFolder;
    station::WithholdPasswords(options.environment);
    int code = os::RunAndWait("/bin/sh", {file}, options);
    station::WriteLogLine(name + " exitcode : " + std::to_string(code));
    state_.notes.push_back(TimeOfDayText(LocalSecondsOfDay(NowUnixSeconds())) + " : " + name +
                           " exitcode : " + std::to_string(code));
    return code;
}

void Duskwatch::FormClose(int exitCode) {
    station::WriteLogLine("-----------Procedure FormClose-------------");
    // A second scheduler of the station never powers off the first one's cameras.
    if (state_.powered && ownsCameras_) {
        station::WriteLogLine("Power Camera OFF");
        RunBatchFile("camera_off.bat");
        Timer(4).reset();
    }
    // A mail that could not be sent during the night is tried once more. It stays kept for the
    // next night when a stop signal closes the scheduler (nothing waits then) or the station's
    // settings are wrong (the sender could not send it).
    if (exitCode != kExitCriticalError && exitCode != kExitStartupAborted && exitCode < kExitStopSignalBase) {
        SendKeptMails(state_);
    }
    std::fflush(nullptr);
    view_.Halt(exitCode);
    std::_Exit(exitCode);  // a view that came back: end all the same
}

}  // namespace scheduler
