/*
 * Implements the whole-record output file with two POSIX descriptors on one path. Create lets the
 * common writer make the header and close its slot, then reopens the file once for appending and
 * once for overwriting the count line at offset 0. Append queues the formatted record, and Retry
 * drains the queue in order through WriteOne, which stops at the first failure so later records
 * keep waiting. Close makes a last retry, closes the appending descriptor, rewrites the count and
 * closes the other.
 */
#include "confirmation/trackvet/record_file.h"
#include "base/console.h"
#include "common/text/format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorRecord;
using common::detections::FormatFTPMeteorRecord;

namespace trackvet {

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
    if (head_ >= 0) ::close(head_);
}

bool RecordFile::Create(int32_t slot, const std::string& path, const std::string& ffFolder,
                        const std::string& calFolder, std::string* error) {
    path_ = path;
    if (!CreateFTPMeteorFile(slot, path, ffFolder, calFolder, error)) return false;
    // The common writer's slot is closed before the same path is reopened here.
    if (!CloseFTPMeteorFile(slot, 0, error)) return false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // A second descriptor: writes through the appending one always land at the end.
    if (fd_ >= 0) head_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0 || head_ < 0) {
        if (error) *error = " ERROR: cannot reopen " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecordFile::WriteCount() {
    char line[32];
    // The count is padded to six digits: 42 gives "Meteor Count = 000042". This has the same
    // length as the header's 000000, so the pwrite at offset 0 overwrites it exactly.
    const int n = std::snprintf(line, sizeof line, "Meteor Count = %06d", written_);
    return head_ >= 0 && ::pwrite(head_, line, static_cast<size_t>(n), 0) == n;
}

bool RecordFile::WriteOne(const std::string& text) {
    if (fd_ < 0) return false;
    struct stat before {};
    // The size before the write is where a partly written record is cut back to.
    if (::fstat(fd_, &before) != 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        // An interrupted write is tried again. A short write goes on from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int why = errno;
            // Leave no part of the record behind.
            if (::ftruncate(fd_, before.st_size) != 0) {
            }
            os::ConsoleWrite(common::text::Format(" ERROR: cannot append a track to %s (%s); it will be tried again\n",
                                                  path_.c_str(), std::strerror(why)));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The count rises only once the whole record is in the file. A failed count rewrite still
    // counts the record as written, and the rewrite is redone with the next record.
    ++written_;
    if (!WriteCount()) {
        os::ConsoleWrite(
            common::text::Format(" ERROR: cannot rewrite the count line of %s (%s); it is tried again with the next track\n",
                                 path_.c_str(), std::strerror(errno)));
    }
    return true;
}

bool RecordFile::Retry() {
    while (!waiting_.empty()) {
        // Stops at the first failure and leaves that record at the front, so records keep their
        // order in the file.
        if (!WriteOne(waiting_.front())) return false;
        waiting_.pop_front();
    }
    return true;
}

bool RecordFile::Append(const FTPMeteorRecord& record) {
    waiting_.push_back(FormatFTPMeteorRecord(record));
    return Retry();
}

bool RecordFile::Close() {
    if (fd_ < 0) return false;
    // The result is not used here: waiting_ shows what is left.
    Retry();
    if (!waiting_.empty()) {
        os::ConsoleWrite(common::text::Format(" ERROR: %d track(s) could not be written to %s\n", Waiting(), path_.c_str()));
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    const bool rewritten = WriteCount();
    const bool synced = head_ >= 0 && ::close(head_) == 0;
    head_ = -1;
    if (!rewritten || !synced || !closed) {
        os::ConsoleWrite(common::text::Format(" ERROR: cannot rewrite the count line of %s\n", path_.c_str()));
        return false;
    }
    return waiting_.empty();
}

}  // namespace trackvet
