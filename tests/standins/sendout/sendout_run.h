#pragma once
// The stand-in mail sender `sendout`, as the scheduler starts it: no arguments, in the station
// folder, where the scheduler has just written the mail job "Mail.tmp" (see
// scheduler/mail_job.h for its lines).
//
// It records the call (standin_kit.h), keeps a copy of the job as
// "sendout_jobs/<UT yyyymmdd_hhmmss_mmm>_<pid>.tmp" in the station folder, then sends the mail
// with the controller's mail routine: the station's account from OrviGUI.ini (smtp*= keys), the
// password from the environment or OrviGUI.secrets, STARTTLS with the certificate verified. The
// scheduler's log (line 1) is attached besides the job's attachments, and "Email sent" or the
// reason the mail was not sent (never holding the password) is written to that log.
//
// Exit codes: 0 sent; 1 not sent; 2 no readable Mail.tmp; a fault's own code.
#include <string>
#include <vector>

namespace sendout {

int RunSendout(const std::vector<std::string>& args);

}  // namespace sendout
