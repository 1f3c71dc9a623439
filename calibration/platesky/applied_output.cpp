/*
 * Holds the copy under its temporary name from Create to Finish and deletes it on any other way
 * out. Create stores both paths and installs a fatal hook that removes the temporary file. Write
 * appends tracks through the shared detection writer, and Finish closes the file, renames it and
 * removes the hook again. The open_ flag records whether the temporary file still exists. The
 * destructor's Discard acts only while that flag is set. The calls must come in the order Create,
 * any number of Write, then Finish.
 */
#include "calibration/platesky/applied_output.h"

#include "calibration/platesky/applied_names.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"
#include "base/files.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorRecord;
using common::detections::WriteFTPMeteorRecord;

namespace platesky {
namespace {

// Every failure in this file exits with this code after this pause, so callers can tell a failed
// copy from a failed read.
constexpr int kOutputFailed = 62;
constexpr double kOutputFailedPause = 10.0;

}  // namespace

AppliedOutput::~AppliedOutput() { Discard(); }

void AppliedOutput::Discard() {
    // After Finish or an earlier Discard there is nothing left to remove, so the finished file
    // survives the destructor.
    if (!open_) return;
    // The hook is dropped before the removal below, so a later fatal exit elsewhere does not try
    // to remove a file this object no longer owns.
    os::SetFatalMessageHook(nullptr);
    std::string ignored;
    // Closed with a count of 0 and its error ignored, because the file is deleted on the next line
    // anyway.
    CloseFTPMeteorFile(0, 0, &ignored);
    os::RemoveFile(partialPath_);
    open_ = false;
}

void AppliedOutput::Create(const std::string& appliedPath, const std::string& ffFolder,
                           const std::string& calFolder) {
    appliedPath_ = appliedPath;
    partialPath_ = PartialFileName(appliedPath);
    // Registered first, so that a header that cannot be written completely leaves nothing.
    os::SetFatalMessageHook([partial = partialPath_](const std::string&) { os::RemoveFile(partial); });
    std::string error;
    if (!CreateFTPMeteorFile(0, partialPath_, ffFolder, calFolder, &error)) {
        os::FatalExit(common::text::Format(" Cannot open FTP detection log file %s for writing ",
                                           partialPath_.c_str()),
                      kOutputFailed, kOutputFailedPause);
    }
    // Set only after the header was written; a failed create never gets here because FatalExit's
    // hook has already removed the file.
    open_ = true;
}

void AppliedOutput::Write(const FTPMeteorRecord& track) {
    std::string error;
    if (!WriteFTPMeteorRecord(0, track, &error)) os::FatalExit(error, kOutputFailed, kOutputFailedPause);
}

void AppliedOutput::Finish(int32_t trackCount) {
    std::string error;
    if (!CloseFTPMeteorFile(0, trackCount, &error)) {
        os::FatalExit(common::text::Format(" Cannot complete %s: %s ", partialPath_.c_str(), error.c_str()),
                      kOutputFailed, kOutputFailedPause);
    }
    // Both names are in the same folder, so the final name appears only once the file is complete.
    if (!os::RenameFile(partialPath_, appliedPath_, &error)) {
        os::FatalExit(common::text::Format(" Cannot rename %s to %s: %s ", partialPath_.c_str(),
                                           appliedPath_.c_str(), error.c_str()),
                      kOutputFailed, kOutputFailedPause);
    }
    // The flag is cleared before the hook is removed, so neither the destructor nor a later fatal
    // exit deletes the finished copy.
    open_ = false;
    os::SetFatalMessageHook(nullptr);
}

}  // namespace platesky
