#pragma once
// A detection-format output file that only ever holds whole records: each record is appended in
// one write; a write that fails is cut back to the record before, reported, and the record waits
// to be retried before any later one. The count line is rewritten in place after every record
// (the record first, so that a reader never counts one that is not there yet): a program killed
// at any moment leaves a file whose count matches its records.
#include <cstdint>
#include <deque>
#include <string>

#include "common/detections/ftp_detectinfo.h"

namespace trackvet {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Creates the file with the standard header and "Meteor Count = 000000" (through the common
    // writer's slot), then keeps it open for appending. False with the reason in *error.
    bool Create(int32_t slot, const std::string& path, const std::string& ffFolder,
                const std::string& calFolder, std::string* error);

    // Appends the record, after any that wait for a retry. False when it (or an older one)
    // could not be written; it then waits, and the message has been printed.
    bool Append(const common::detections::FTPMeteorRecord& record);
    // Retries the waiting records; true when none waits any more.
    bool Retry();

    int32_t Written() const { return written_; }
    int32_t Waiting() const { return static_cast<int32_t>(waiting_.size()); }
    const std::string& Path() const { return path_; }

    // Rewrites the count line with the records written and closes the file. False (printed)
    // when the rewrite fails.
    bool Close();

private:
    bool WriteOne(const std::string& text);
    bool WriteCount();

    int fd_ = -1;    // appends: every write lands at the end
    int head_ = -1;  // writes the count line at the start
    std::string path_;
    int32_t written_ = 0;
    std::deque<std::string> waiting_;
};

}  // namespace trackvet
