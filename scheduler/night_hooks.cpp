// The timers' handlers and the mail job, as hooks: each logs that it ran. The night driver
// fills in TimerProc1-4 (countdown, night run, power on, power off) and the mail job
// Button1Click; the start-up arms and calls them as they are.
#include "controller/shared/log.h"
#include "scheduler/duskwatch.h"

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

void Duskwatch::Button1Click() {
    controller::WriteLogLine("Hook Button1Click Subject : " + state_.mail.subject);
    for (const std::string& line : state_.mail.body) controller::WriteLogLine("Hook Button1Click Body : " + line);
    for (const std::string& to : state_.mail.recipients) controller::WriteLogLine("Hook Button1Click To : " + to);
    for (const std::string& file : state_.mail.attachments) {
        controller::WriteLogLine("Hook Button1Click Attachment : " + file);
    }
}

}  // namespace scheduler
