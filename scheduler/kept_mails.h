#pragma once
// The mails that could not be handed to the sender (Mail.tmp not written: a full disk, or the
// station's mail lock held too long). They are kept, oldest first, in the scheduler's state for
// the rest of the night, and in a file of the station, "Mail_board<n>.kept", for the next
// night's scheduler of the board: every later mail of the night first sends the kept ones, and
// the start-up of the next night sends what the file holds. A disk full to the last byte thus
// ends in a mail sooner or later, never in silence.
//
// The file needs no room on the disk when it matters: the scheduler makes it at its start-up,
// when there is room, at its full size (kKeptMailsFileBytes: the jobs, then NUL bytes), and
// afterwards writes it in place, over bytes the file already has. Its text (CR LF line ends):
//
//   Mail
//   Subject=<subject>
//   To=<recipient>           one line each
//   Attachment=<path>        one line each
//   Body=<line>              one line each
//   End
//
// A job without its "End" line (a file cut short) is left out; other lines are ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "scheduler/state.h"

namespace scheduler {

inline constexpr int64_t kKeptMailsFileBytes = 64 * 1024;

// The station's file of kept mails for the board's scheduler.
std::string KeptMailsFile(const std::string& stationFolder, int32_t board);

std::string KeptMailsText(const std::vector<MailJob>& jobs);
std::vector<MailJob> ParseKeptMails(const std::string& text);

// Writes the jobs into the file in place, padded with NUL bytes to kKeptMailsFileBytes (made
// at that size when missing or shorter). The jobs that do not fit are left out of the file
// (*left says how many). False, with the reason in *error, when the file cannot be written.
bool WriteKeptMails(const std::string& path, const std::vector<MailJob>& jobs, size_t* left, std::string* error);

// The jobs the file holds; none when it is missing or cannot be read.
std::vector<MailJob> ReadKeptMails(const std::string& path);

// The first body line of a kept mail: which night it is about and why it was not sent then.
std::string KeptMailLine(const std::string& nightName, const std::string& why);

// The night a moment belongs to, as observers name it: the local date of its evening
// ("2027-06-20" from noon on the 20th to noon on the 21st).
std::string NightDateOf(long double unixSeconds);

}  // namespace scheduler
