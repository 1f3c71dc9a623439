/*
 * Hands mail jobs to the station's sender program. A job is formatted into text, written through a
 * temporary file and a rename, and read by a sender started in the station folder. A station-wide
 * file lock lets one scheduler write a job at a time. Under it, kept mails go out first, oldest
 * first, and a mail that cannot be written joins them and is saved for the next night. Started
 * senders stay in a static list until they are reaped, so each new job first waits a while for the
 * previous sender.
 */
#include "scheduler/mail_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "base/clock.h"
#include "base/file_locks.h"
#include "base/process.h"
#include "base/program_lookup.h"
#include "scheduler/date_time.h"
#include "scheduler/kept_mails.h"
#include "scheduler/key_lookup.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/working_set.h"

namespace scheduler {
namespace {

const char kCrLf[] = "\r\n";

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    // An empty path counts as no file, and so does any error.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The senders started and not yet reaped (the program's own children).
std::vector<os::Process>& Senders() {
    // Shared by all calls in the process, so HandToSender can wait for senders it started earlier.
    static std::vector<os::Process> senders;
    return senders;
}

bool WriteAllTo(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

MailJobText FormatMailJob(const std::string& logFile, const MailJob& job) {
    MailJobText out;
    std::vector<std::string> present;
    for (size_t i = 0; i < job.attachments.size(); ++i) {
        if (!IsFile(job.attachments[i])) continue;
        // A missing attachment is left out of the job, but its index in the job's own list is kept
        // for the log.
        out.attachments.emplace_back(i, job.attachments[i]);
        present.push_back(job.attachments[i]);
    }
    // The job text is the log file, the recipients joined by ";", the present attachments joined
    // by ";", the subject, then each body line, every line ending in CR LF.
    out.text = logFile + kCrLf + Joined(job.recipients, ";") + kCrLf + Joined(present, ";") + kCrLf +
               job.subject + kCrLf;
    for (const std::string& line : job.body) out.text += line + kCrLf;
    return out;
}

bool WriteMailJobFile(const std::string& folder, const std::string& text, std::string* error) {
    const std::string target = folder + kMailJobFile;
    // The temporary file sits in the same folder, so the rename below stays within one file
    // system.
    std::string temporary = target + ".XXXXXX";
    // mkstemp makes a new file (O_EXCL): a link planted under any name is never written through.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error) *error = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    bool written = WriteAllTo(fd, text);
    // Saved before fchmod and close can change errno. fchmod then widens mkstemp's owner-only mode
    // to 0644 so other users can read the job.
    int writeErrno = errno;
    ::fchmod(fd, 0644);
    bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        if (error) *error = "cannot write " + temporary + ": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    // One rename replaces the old job (or a link of that name) whole.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int renameErrno = errno;
        ::unlink(temporary.c_str());
        if (error) *error = "cannot replace " + target + ": " + std::strerror(renameErrno);
        return false;
    }
    return true;
}

bool ReapMailSenders(double waitMs) {
    std::vector<os::Process>& senders = Senders();
    if (waitMs > 0) {
        // One deadline for all senders: the wait is shared between them, not given to each.
        double deadline = os::ClockSeconds() + waitMs / 1000.0;
        for (os::Process& sender : senders) {
            double left = (deadline - os::ClockSeconds()) * 1000.0;
            if (left <= 0 || !sender.Running()) continue;
            sender.Wait(left);
        }
    }
    // Drops the senders that no longer run or whose Poll returns an exit.
    std::erase_if(senders, [](os::Process& sender) { return !sender.Running() || sender.Poll().has_value(); });
    return senders.empty();
}

std::vector<std::string> MailRecipients(const std::string& iniFile) {
    std::vector<std::string> recipients;
    // Recipient4 is listed first, then Recipient1; a key that cannot be read or holds nothing adds
    // no address.
    for (const station::IniKey* key : {&station::ini::kRecipient4, &station::ini::kRecipient1}) {
        std::string line;
        try {
            line = station::LastKeyLine(iniFile, *key);
        } catch (const std::exception&) {
            line.clear();
        }
        std::string address = station::CharactersOf(line, key->first, key->last);
        if (!address.empty()) recipients.push_back(address);
    }
    return recipients;
}

namespace {

// Writes the job as Mail.tmp, starts the sender, pauses and waits for the sender to end. False,
// with the reason in *why, when the job could not be written.
bool HandToSender(const SchedulerState& state, const MailJob& mail, std::string* why) {
    // The previous sender must have read its job before the file is replaced.
    if (!ReapMailSenders(kPreviousSenderWaitMs)) {
        station::WriteLogLine("The previous sendout is still running; the new mail job is written all the same");
    }
    const MailJobText job = FormatMailJob(station::LogFileName(), mail);
    for (size_t i = 0; i < mail.recipients.size(); ++i) {
        station::WriteLogLine("Mailto[" + std::to_string(i) + " : " + mail.recipients[i]);
    }
    for (const auto& [index, path] : job.attachments) {
        station::WriteLogLine("MailAttachments[" + std::to_string(index) + " : " + path);
    }
    if (!WriteMailJobFile(state.stationFolder, job.text, why)) return false;

    TrimWorkingSet();
    std::optional<std::string> program = os::FindProgram(kMailSender, state.stationFolder);
    os::Process sender;
    os::ProcessOptions options;
    options.workingFolder = state.stationFolder;
    options.stdoutPath = station::LogFileName();
    options.stderrPath = station::LogFileName();
    station::WithholdPasswords(options.environment, /*keepMailPassword=*/true);
    std::string notStarted = "not found";
    // A sender that is not found or does not start is only logged; the job stays written and true
    // is returned.
    if (program && sender.Start(*program, {}, options, &notStarted)) {
        Senders().push_back(std::move(sender));
    } else {
        station::WriteLogLine(std::string(kMailSender) + " could not be started: " + notStarted);
    }
    // Waits the fixed pause, then up to kPreviousSenderWaitMs for the sender to end.
    os::SleepMs(kMailPauseMs);
    // The station's next job (this scheduler's or another's) waits until this one is read.
    if (!ReapMailSenders(kPreviousSenderWaitMs)) {
        station::WriteLogLine("sendout still runs " + std::to_string(static_cast<long long>(kPreviousSenderWaitMs / 1000)) +
                              " s after it was started; the station's next mail job may replace this one");
    }
    return true;
}

bool MailSwitchedOff(const SchedulerState& state) {
    const std::string line = KeyLineOrEmpty(state.stationFolder + "OrviGUI.ini", keys::kEmailNotification.key);
    station::WriteLogLine(line);
    // Only this exact line switches mail off; a missing key or any other value leaves it on.
    return line == "emailnotification=false";
}

// Keeps a mail that could not be sent now: logged, with a first line naming its night, in the
// state and in the station's file.
void Keep(SchedulerState& state, MailJob mail, const std::string& why) {
    station::WriteLogLine("Mail job not written, mail \"" + mail.subject + "\" not sent: " + why +
                          " (kept: sent with the next mail, or by the next night)");
    // The kept mail's first body line names the night and, when it is known, the session.
    std::string night = "the night of " + NightDateOf(NowUnixSeconds());
    if (!state.night.sessionName.empty()) night += " (session " + state.night.sessionName + ")";
    mail.body.insert(mail.body.begin(), KeptMailLine(night, why));
    state.keptMails.push_back(std::move(mail));
}

void SaveKeptMails(const SchedulerState& state) {
    if (state.keptMailsFile.empty()) return;
    size_t left = 0;
    std::string error;
    if (!WriteKeptMails(state.keptMailsFile, state.keptMails, &left, &error)) {
        station::WriteLogLine("Kept mails not saved for the next night: " + error);
    } else if (left > 0) {
        station::WriteLogLine(std::to_string(left) + " kept mails do not fit in " + state.keptMailsFile +
                              ": they are kept for this night only");
    }
}

// Under the station's mail lock: the kept mails in order, while they can be written.
void SendKeptUnderLock(SchedulerState& state) {
    if (state.keptMails.empty()) return;
    station::WriteLogLine("Kept mails to send : " + std::to_string(state.keptMails.size()));
    const size_t before = state.keptMails.size();
    while (!state.keptMails.empty()) {
        std::string why;
        // Stops at the first job that cannot be written, so the rest keep their order behind it.
        if (!HandToSender(state, state.keptMails.front(), &why)) {
            station::WriteLogLine("Kept mail \"" + state.keptMails.front().subject + "\" still not sent: " + why);
            break;
        }
        state.keptMails.erase(state.keptMails.begin());
    }
    // The file is rewritten only when at least one job was sent.
    if (state.keptMails.size() != before) SaveKeptMails(state);
}

}  // namespace

void Button1Click(SchedulerState& state) {
    station::WriteLogLine("-----------Email Button1Click----------------");
    if (MailSwitchedOff(state)) return;

    // One job of the station at a time: Mail.tmp has one name for every scheduler.
    const os::FileLock turn(state.stationFolder + kMailLockFile, kMailLockWaitMs);
    // turn holds the lock until the function returns. When the lock was not had within
    // kMailLockWaitMs, the mail is kept instead.
    if (!turn.Held()) {
        Keep(state, state.mail, "no turn at the station's mail job: " + turn.Error());
        SaveKeptMails(state);
        return;
    }
    SendKeptUnderLock(state);
    // Sending it ahead of older kept mails would break their order.
    if (!state.keptMails.empty()) {
        // The ones before it wait still: it waits behind them.
        Keep(state, state.mail, "the mails kept before it could not be sent either");
        SaveKeptMails(state);
        return;
    }
    std::string why;
    if (!HandToSender(state, state.mail, &why)) {
        // Only a failure to write the job keeps the mail; what the sender does with the job is not
        // checked here.
        Keep(state, state.mail, why);
        SaveKeptMails(state);
    }
}

void SendKeptMails(SchedulerState& state) {
    if (state.keptMails.empty()) return;
    station::WriteLogLine("-----------Kept mails----------------");
    // With mail switched off, the kept mails stay in the state and in the file.
    if (MailSwitchedOff(state)) return;
    const os::FileLock turn(state.stationFolder + kMailLockFile, kMailLockWaitMs);
    if (!turn.Held()) {
        station::WriteLogLine("Kept mails not sent: no turn at the station's mail job: " + turn.Error());
        return;
    }
    SendKeptUnderLock(state);
}

void LoadKeptMails(SchedulerState& state) {
    // With no file path, nothing is loaded or saved.
    if (state.keptMailsFile.empty()) return;
    const std::vector<MailJob> loaded = ReadKeptMails(state.keptMailsFile);
    if (!loaded.empty()) {
        station::WriteLogLine("Kept mails of an earlier night : " + std::to_string(loaded.size()) + " in " +
                              state.keptMailsFile);
    }
    // Loaded jobs go after any already in the state.
    state.keptMails.insert(state.keptMails.end(), loaded.begin(), loaded.end());
    // Rewriting at once gives the file its full size while there is room, even when it holds no
    // mails.
    SaveKeptMails(state);
}

}  // namespace scheduler
