// The timers' handlers, as hooks: each logs that it ran. The night driver fills in TimerProc1-4
// (countdown, night run, power on, power off); the start-up arms and calls them as they are.
// The mail job is mail_job.h's.
#include "controller/shared/log.h"
#include "scheduler/duskwatch.h"
#include "scheduler/mail_job.h"

namespace scheduler {

void Duskwatch::TimerProc1() {
    // Every second until the night run: logged once, not 36000 times a night.
    static bool logged = false;
    if (!logged) controller::WriteLogLine("Hook TimerProc1");
    logged = true;
}

void Duskwatch::TimerProc2() { controller::WriteLogLine("Hook TimerProc2"); }

void Duskwatch::TimerProc3() { controller::WriteLogLine("Hook TimerProc3"); }

void Duskwatch::TimerProc4() { controller::WriteLogLine("Hook TimerProc4"); }

void Duskwatch::Button1Click() { scheduler::Button1Click(state_); }

}  // namespace scheduler
