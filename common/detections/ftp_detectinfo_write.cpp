// Creating, appending to and closing FTPdetectinfo files. A program keeps up to five of them
// open at once (the confirmation program writes its confirmed and rejected tracks side by
// side), each in its own slot; the slots are guarded so that a capture program's threads may
// share them.
#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/detections/ftp_detectinfo.h"
#include "common/detections/meteor_count_line.h"
#include "common/text/ctime_stamp.h"
#include "base/clock.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::text::Format;

namespace common::detections {

namespace {

// slotLock guards slotFiles and slotPaths together. Every public function takes it before reading
// or changing a slot; OpenFTPMeteorFile checks the slot's range first and then takes the lock.
std::mutex slotLock;
// A null entry marks a free slot, and the empty braces start every slot null. A file stays in its
// slot from its open or creation until CloseFTPMeteorFile or the slot's next open.
std::array<std::FILE*, FTPOutputSlots> slotFiles{};
// Kept only to name the slot's file in the error messages of writes and closes.
std::array<std::string, FTPOutputSlots> slotPaths;

const std::string kHeaderRule(53, '-');
// Each record starts with this rule; the merge's reader takes any line of ten or more dashes as
// the start of a record.
const std::string kRecordRule(55, '-');

// The local time in the form ctime gives it, without its line feed.
std::string LocalCtime() {
    // The clock gives UTC milliseconds; whole seconds are enough for the stamp, and localtime_r
    // converts them without the shared buffer of localtime, since threads may call this.
    std::time_t now = static_cast<std::time_t>(os::UnixMillisecondsUTC() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts years from 1900 and tm_mon counts months from 0, hence the offsets before the
    // stamp is made.
    return common::text::CtimeStamp({local.tm_wday, 1900 + local.tm_year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec});
}

// Every line ends in CR LF whatever the platform, because the files are opened in binary mode. The
// first failing fputs stops the loop and returns false, and the lines before it stay written.
bool WriteLines(std::FILE* file, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (std::fputs(line.c_str(), file) == EOF || std::fputs("\r\n", file) == EOF) return false;
    }
    return true;
}

// The slot is checked before any lock is taken, and a bad slot ends the program.
void CheckSlot(int32_t slot, const std::string& path) {
    if (slot < 0 || slot >= FTPOutputSlots) {
        os::FatalExit(Format(" OpenFTPMeteorFile %s log file %d out of range [0,%d] ", path.c_str(),
                             slot, FTPOutputSlots - 1),
                      61, 10.0);
    }
}

// The text always goes to the console and is copied out only when the caller passed a place for
// it, so callers need not show it again.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
    os::ConsoleWrite(Format("%s\n", text.c_str()));
}

// Creates the slot's file with its header; the caller holds slotLock and the slot is free.
bool CreateLocked(int32_t slot, const std::string& path, const std::string& ffFolder,
                  const std::string& calFolder) {
    // "wb" empties any file already at the path.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // The count line starts as six zeros: "Meteor Count = 000000" is 21 characters, which
    // CloseFTPMeteorFile later overwrites in place. The header is eleven lines, the number the
    // merge's reader skips before the first record.
    std::vector<std::string> header = {
        "Meteor Count = 000000",
        kHeaderRule,
        Format("Processed with FTP %3.1f on %s", FTPFormatVersion, LocalCtime().c_str()),
        kHeaderRule,
        "FF  folder = " + ffFolder,
        "CAL folder = " + calFolder,
        kHeaderRule,
        "FF  file processed",
        "CAL file processed",
        "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi",
        "Per segment:  Frame# Col Row RA Dec Azim Elev Inten",
    };
    // The header is flushed at once so its write errors surface here. On failure the slot stays
    // free, because the caller has already emptied it.
    if (!WriteLines(file, header) || std::fflush(file) != 0) {
        std::fclose(file);
        return false;
    }
    // The slot takes the file only after its whole header is written.
    slotFiles[slot] = file;
    slotPaths[slot] = path;
    return true;
}

// Closes whatever file the slot still holds: a slot holds one file at a time.
void FreeSlot(int32_t slot) {
    // No count is written here: a file dropped this way keeps the count line it already had.
    if (slotFiles[slot] != nullptr) {
        std::fclose(slotFiles[slot]);
        slotFiles[slot] = nullptr;
    }
}

}  // namespace

// Single-file programs use slot 0.
int32_t OpenFTPMeteorFile(const std::string& path, const std::string& ffFolder,
                          const std::string& calFolder) {
    return OpenFTPMeteorFile(0, path, ffFolder, calFolder);
}

int32_t OpenFTPMeteorFile(int32_t slot, const std::string& path, const std::string& ffFolder,
                          const std::string& calFolder) {
    CheckSlot(slot, path);
    std::lock_guard<std::mutex> guard(slotLock);
    // Any file still in the slot is closed without its count being rewritten.
    FreeSlot(slot);

    // Two modes: a non-empty FF or CAL folder creates a new file with its header and returns 0,
    // while two empty folders reopen an existing file to append to it.
    if (!ffFolder.empty() || !calFolder.empty()) {
        if (!CreateLocked(slot, path, ffFolder, calFolder)) {
            os::FatalExit(Format(" Cannot open FTP detection log file %s for writing ", path.c_str()),
                          62, 10.0);
        }
        return 0;
    }

    // "rb+" needs the file to exist already and keeps its contents.
    std::FILE* file = std::fopen(path.c_str(), "rb+");
    if (file == nullptr) {
        os::FatalExit(Format(" Cannot open FTP log file %s for read/write ", path.c_str()), 61, 10.0);
    }
    // Only the first line is read, with a bound, whatever the file holds.
    char first[256] = {0};
    std::optional<int> read;
    // A first line of "Meteor Count = 000012" followed by CR LF gives 12, because %d stops at the
    // CR. A missing or different first line leaves read empty.
    if (std::fgets(first, sizeof first, file) != nullptr) read = ParseMeteorCount(first);
    int count = read.value_or(0);
    if (!read) os::ConsoleWrite(Format(" WARNING: no Meteor Count line in %s, taking the count as 0\n", path.c_str()));
    // A file cut off inside its last line gets that line ended, so the next record starts on a
    // line of its own.
    if (std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') {
        // The C standard requires a seek between reading and writing on an update stream, so this
        // seek is needed even though the position is already at the end.
        std::fseek(file, 0, SEEK_END);
        std::fputs("\r\n", file);
    }
    // Every later record is appended at the end.
    std::fseek(file, 0, SEEK_END);
    slotFiles[slot] = file;
    slotPaths[slot] = path;
    return count;
}

// Unlike OpenFTPMeteorFile, this function reports failures to the caller instead of ending the
// program, and it always creates the file, even with empty folder names.
bool CreateFTPMeteorFile(int32_t slot, const std::string& path, const std::string& ffFolder,
                         const std::string& calFolder, std::string* error) {
    if (slot < 0 || slot >= FTPOutputSlots) {
        SetError(error, Format(" ERROR: FTPdetectinfo slot %d out of range [0,%d] for %s", slot,
                               FTPOutputSlots - 1, path.c_str()));
        return false;
    }
    std::lock_guard<std::mutex> guard(slotLock);
    FreeSlot(slot);
    if (!CreateLocked(slot, path, ffFolder, calFolder)) {
        SetError(error, Format(" Cannot open FTP detection log file %s for writing ", path.c_str()));
        return false;
    }
    return true;
}

bool WriteFTPMeteorRecord(const FTPMeteorRecord& record, std::string* error) {
    return WriteFTPMeteorRecord(0, record, error);
}

namespace {

std::vector<std::string> RecordLines(const FTPMeteorRecord& record) {
    // The segment count is clamped to the range 0 to FTPMaxSegments before the arrays are read: -3
    // writes no segment lines, and FTPMaxSegments+5 writes FTPMaxSegments. The summary line
    // carries the clamped count, so it matches the lines that follow.
    int32_t segments = record.segments < 0 ? 0 : record.segments;
    if (segments > FTPMaxSegments) segments = FTPMaxSegments;

    std::vector<std::string> lines;
    lines.reserve(4 + static_cast<size_t>(segments));
    lines.push_back(kRecordRule);
    // The names are padded to at least 38 and 27 characters, and longer names are written whole.
    lines.push_back(Format("%-38s", record.ffName.c_str()));
    lines.push_back(Format("%-27s", record.calName.c_str()));
    // Zero-padded fixed widths: camera 7 becomes "000007" and a frame rate of 25 becomes
    // "0025.00". A value wider than its field widens the line.
    lines.push_back(Format("%06d %04d %04d %07.2f %05.1f %05.1f %05.1f %05.1f %06.1f %06.1f",
                           record.camera, record.meteorNumber, segments, record.frameRate,
                           record.hnr, record.mle, record.bin, record.pixelsPerFrame, record.rho,
                           record.phi));
    for (int32_t k = 0; k < segments; ++k) {
        lines.push_back(Format("%06.1f %07.2f %07.2f %06.2f %06.2f %06.2f %06.2f %06d",
                               record.frame[k], record.column[k], record.row[k], record.ra[k],
                               record.dec[k], record.azimuth[k], record.elevation[k],
                               record.intensity[k]));
    }
    return lines;
}

}  // namespace

// Gives the same text a write would put in a file, with no slot or lock needed.
std::string FormatFTPMeteorRecord(const FTPMeteorRecord& record) {
    std::string text;
    for (const std::string& line : RecordLines(record)) text += line + "\r\n";
    return text;
}

bool WriteFTPMeteorRecord(int32_t slot, const FTPMeteorRecord& record, std::string* error) {
    std::lock_guard<std::mutex> guard(slotLock);
    // Writing needs a slot opened by OpenFTPMeteorFile or CreateFTPMeteorFile and not yet closed.
    if (slot < 0 || slot >= FTPOutputSlots || slotFiles[slot] == nullptr) {
        SetError(error, Format(" ERROR: no FTPdetectinfo file open in slot %d for WriteFTPMeteorRecord",
                               slot));
        return false;
    }
    // stdio may hold the records in its buffer, so a failed write can first show at the flush in
    // CloseFTPMeteorFile.
    if (!WriteLines(slotFiles[slot], RecordLines(record))) {
        SetError(error, Format(" ERROR: cannot write a track to FTPdetectinfo file %s",
                               slotPaths[slot].c_str()));
        return false;
    }
    return true;
}

bool CloseFTPMeteorFile(int32_t meteorCount, std::string* error) {
    return CloseFTPMeteorFile(0, meteorCount, error);
}

bool CloseFTPMeteorFile(int32_t slot, int32_t meteorCount, std::string* error) {
    std::lock_guard<std::mutex> guard(slotLock);
    if (slot < 0 || slot >= FTPOutputSlots || slotFiles[slot] == nullptr) {
        SetError(error, Format(" ERROR: no FTPdetectinfo file open in slot %d to close", slot));
        return false;
    }
    std::FILE* file = slotFiles[slot];
    std::string path = slotPaths[slot];
    // The slot is freed before any check, so even a failed close leaves it free and closes its
    // file exactly once.
    slotFiles[slot] = nullptr;

    // Six digits keep the first line's length; a larger count would overwrite the next line.
    bool countFits = meteorCount >= 0 && meteorCount <= 999999;
    // The count overwrites the first 21 bytes: 42 becomes "Meteor Count = 000042". When the count
    // does not fit, the && short-circuits and nothing is written, but the file is still closed.
    bool rewritten = countFits && std::fseek(file, 0, SEEK_SET) == 0 &&
                     std::fprintf(file, "Meteor Count = %06d", meteorCount) > 0 &&
                     std::fflush(file) == 0 && std::ferror(file) == 0;
    bool closed = std::fclose(file) == 0;
    if (!countFits) {
        SetError(error, Format(" ERROR: Meteor Count %d does not fit the count line of %s",
                               meteorCount, path.c_str()));
        return false;
    }
    // The message names whichever step failed, the count rewrite or the close.
    if (!rewritten || !closed) {
        SetError(error, Format(" ERROR: cannot complete FTPdetectinfo file %s (%s failed)",
                               path.c_str(), rewritten ? "close" : "count rewrite"));
        return false;
    }
    return true;
}

}  // namespace common::detections
