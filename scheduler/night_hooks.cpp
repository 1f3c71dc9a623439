// The mail job, as a hook: it logs the mail it was given.
#include "controller/shared/log.h"
#include "scheduler/duskwatch.h"

namespace scheduler {

void Duskwatch::Button1Click() {
    controller::WriteLogLine("Hook Button1Click Subject : " + state_.mail.subject);
    for (const std::string& line : state_.mail.body) controller::WriteLogLine("Hook Button1Click Body : " + line);
    for (const std::string& to : state_.mail.recipients) controller::WriteLogLine("Hook Button1Click To : " + to);
    for (const std::string& file : state_.mail.attachments) {
        controller::WriteLogLine("Hook Button1Click Attachment : " + file);
    }
}

}  // namespace scheduler
