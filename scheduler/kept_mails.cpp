/*
 * Stores the kept mails in a fixed-size file. KeptMailsText turns jobs into Mail…End blocks and
 * ParseKeptMails reads them back. WriteKeptMails writes as many whole jobs as fit over the file's
 * existing bytes, padded with NUL bytes, and ReadKeptMails reads up to the first NUL. NightDateOf
 * names the night a mail belongs to.
 */
#include "scheduler/kept_mails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scheduler/date_time.h"

namespace scheduler {
namespace {

const char kCrLf[] = "\r\n";

// A value on one line: a line end inside it would start a line of its own.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // NUL is replaced too, because the reader stops at the first NUL, which would cut the file
        // short.
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    return text;
}

bool TakeValue(const std::string& line, const char* key, std::string& value) {
    const size_t length = std::strlen(key);
    if (line.compare(0, length, key) != 0) return false;
    value = line.substr(length);
    return true;
}

bool WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // pwrite at offset done writes from the start of the file whatever the file position is,
        // so the jobs always begin at byte 0.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string KeptMailsFile(const std::string& stationFolder, int32_t board) {
    return stationFolder + "Mail_board" + std::to_string(board) + ".kept";
}

std::string KeptMailsText(const std::vector<MailJob>& jobs) {
    std::string text;
    for (const MailJob& job : jobs) {
        text += std::string("Mail") + kCrLf + "Subject=" + OneLine(job.subject) + kCrLf;
        for (const std::string& to : job.recipients) text += "To=" + OneLine(to) + kCrLf;
        for (const std::string& path : job.attachments) text += "Attachment=" + OneLine(path) + kCrLf;
        for (const std::string& line : job.body) text += "Body=" + OneLine(line) + kCrLf;
        text += std::string("End") + kCrLf;
    }
    return text;
}

std::vector<MailJob> ParseKeptMails(const std::string& text) {
    std::vector<MailJob> jobs;
    MailJob job;
    bool open = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline leaves the CR of CR LF line ends, so it is stripped before matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string value;
        // A "Mail" line while a job is still open drops that unfinished job.
        if (line == "Mail") {
            job = MailJob{};
            open = true;
        } else if (!open) {
            continue;
        } else if (line == "End") {
            jobs.push_back(job);
            open = false;
        } else if (TakeValue(line, "Subject=", value)) {
            job.subject = value;
        } else if (TakeValue(line, "To=", value)) {
            job.recipients.push_back(value);
        } else if (TakeValue(line, "Attachment=", value)) {
            job.attachments.push_back(value);
        } else if (TakeValue(line, "Body=", value)) {
            job.body.push_back(value);
        }
    }
    return jobs;
}

bool WriteKeptMails(const std::string& path, const std::vector<MailJob>& jobs, size_t* left, std::string* error) {
    // Whole jobs, oldest first, as many as the file holds.
    std::string text;
    size_t kept = 0;
    for (; kept < jobs.size(); ++kept) {
        const std::string more = KeptMailsText({jobs[kept]});
        // Using >= keeps the text below 64 KiB, so at least one NUL follows it. The loop stops at
        // the first job that does not fit, so the oldest jobs are the ones kept.
        if (static_cast<int64_t>(text.size() + more.size()) >= kKeptMailsFileBytes) break;
        text += more;
    }
    if (left) *left = jobs.size() - kept;
    // Padding to the full size makes every write cover the same bytes, whether the list of jobs
    // grew or shrank.
    text.resize(static_cast<size_t>(kKeptMailsFileBytes), '\0');

    // No O_TRUNC: the bytes the file has are written over, so a full disk does not stop it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    int failed = 0;  // the errno of the first step that failed
    if (::fstat(fd, &info) != 0) failed = errno;
    // A longer file is cut to size; a shorter one grows through the padded write.
    if (!failed && info.st_size > kKeptMailsFileBytes && ::ftruncate(fd, kKeptMailsFileBytes) != 0) failed = errno;
    // When errno is 0, EIO is reported as the reason.
    if (!failed && !WriteWhole(fd, text)) failed = errno != 0 ? errno : EIO;
    if (!failed && ::fsync(fd) != 0) failed = errno;
    // The descriptor is closed even after a failed step; a close error counts only when nothing
    // failed before it.
    if (::close(fd) != 0 && !failed) failed = errno;
    if (failed) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(failed);
        return false;
    }
    return true;
}

std::vector<MailJob> ReadKeptMails(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::getline(in, text, '\0');  // the jobs end where the padding begins
    return ParseKeptMails(text);
}

std::string KeptMailLine(const std::string& nightName, const std::string& why) {
    return "This mail of " + nightName + " could not be sent then (" + why + "); it was kept and is sent now.";
}

std::string NightDateOf(long double unixSeconds) {
    // Shifting back 12 hours moves the morning onto the evening's date: 01:00 on the 21st becomes
    // 13:00 on the 20th, which gives the 20th.
    const os::LocalTime evening = LocalFromUnix(unixSeconds - 12 * 3600);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", evening.year, evening.month, evening.day);
    return text;
}

}  // namespace scheduler
