#pragma once
// The scheduler's mail job. The scheduler does not speak SMTP: every mail (disk warnings, a
// failed capture, archive and calibration problems) is written as a job into "Mail.tmp" in the
// station folder, and the mail sender `sendout` (a bare program name) is started there to send
// it. The scheduler does not wait for the sender; it pauses five seconds on the suite's clock
// and goes on.
//
// Mail.tmp (CR LF line ends):
//   1    the scheduler's current log file
//   2    the recipients joined with ";" (empty when there is none)
//   3    the attachments that exist as files now, joined with ";" (empty when there is none)
//   4    the subject
//   5... the body lines
//
// Mail.tmp has one fixed name in the station, so one job is written and sent at a time: under
// the station's mail lock ("Mail.lock", taken by every scheduler of the station, waited for at
// most kMailLockWaitMs), a job is written, its sender started, and the lock is let go only
// once that sender has ended (at most kPreviousSenderWaitMs after the pause), so that neither
// a later mail of this scheduler nor another scheduler's mail replaces a job before its sender
// has read it. The job is written to a new temporary file beside Mail.tmp and renamed over it,
// so the sender never reads a half-written job and a link planted under the name is replaced,
// never followed.
//
// A job that cannot be written (a full disk), or whose turn does not come, is logged and kept
// (kept_mails.h) with a first line saying which night it is about: the next mail sends the
// kept ones first, and what is still kept when the scheduler ends waits in the station's file
// for the next night's start-up. Every sender started is reaped once it has ended, so none is
// left a zombie.
#include <string>
#include <vector>

#include "scheduler/state.h"

namespace scheduler {

inline constexpr char kMailJobFile[] = "Mail.tmp";
inline constexpr char kMailSender[] = "sendout";
// How long (clock milliseconds) a new job waits for the sender of the previous one.
inline constexpr double kPreviousSenderWaitMs = 120000.0;
// The pause after starting the sender (clock milliseconds).
inline constexpr double kMailPauseMs = 5000.0;
// The station's mail lock, and how long (clock milliseconds) a mail waits for its turn: longer
// than another scheduler holds it for a mail whose sender is slow.
inline constexpr char kMailLockFile[] = "Mail.lock";
inline constexpr double kMailLockWaitMs = kPreviousSenderWaitMs + kMailPauseMs + 60000.0;

// The rule and last line of the scheduler's automated mails.
inline constexpr char kMailRule[] = "---------------------------------------";  // 39 hyphens
inline constexpr char kMailAutomatedLine[] = "This is an automated mail, do not respond.";

// The job's text as Mail.tmp holds it. Attachments that are no file now are left out; the
// ones written are returned with their index in the job's list, for the log.
struct MailJobText {
    std::string text;
    std::vector<std::pair<size_t, std::string>> attachments;
};
MailJobText FormatMailJob(const std::string& logFile, const MailJob& job);

// Writes the text to folder + kMailJobFile through a temporary file and a rename. False with
// the reason in *error; nothing half-written is left behind.
bool WriteMailJobFile(const std::string& folder, const std::string& text, std::string* error);

// The mail job (the hidden button's click handler): under the station's mail lock, sends the
// kept mails, then logs the job in state.mail, writes Mail.tmp, starts the sender, pauses and
// waits for the sender to end; a job that cannot be sent now is kept. Exactly
// "emailnotification=false" as the last OrviGUI.ini line holding "emailnotification" stops it
// before anything is written. The caller clears the job after.
void Button1Click(SchedulerState& state);

// Sends the kept mails (state.keptMails) as Button1Click does, when there are any; those that
// cannot be sent yet stay kept.
void SendKeptMails(SchedulerState& state);

// Loads the kept mails of the station's file (state.keptMailsFile) after those already kept,
// and makes the file its full size while there is room (logged when it cannot be made).
void LoadKeptMails(SchedulerState& state);

// Reaps the senders that have ended; with waitMs > 0 first waits that long (clock
// milliseconds) for the running ones to end. True when none is left running.
bool ReapMailSenders(double waitMs = 0.0);

// The recipients of the scheduler's mails: characters 32-71 of the last OrviGUI.ini lines
// holding "IdMessage1.Recipients.Address4=" and "...Address1=", in that order; empty ones left
// out.
std::vector<std::string> MailRecipients(const std::string& iniFile);

}  // namespace scheduler
