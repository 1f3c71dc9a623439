/*
 * Sends formatted text to the console, CaptureStats.log or both. Console, Log and Both format
 * their arguments through Write, and WriteText does the output under the recursive logging lock.
 * Text for the log has each bare LF turned into CR LF and is flushed after every write. Open
 * replaces any file already open, and the destructor closes the log.
 */
#include "lib/capture/capture_log.h"

#include <vector>

#include "base/file_locks.h"
#include "base/console.h"

namespace capture {

void WriteCrLf(std::FILE* file, const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // An LF already preceded by CR is left alone: "a\n" becomes "a\r\n", while "a\r\n" stays
        // as it is. At i == 0 there is no earlier character to see, so a text that starts with LF
        // always gets a CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    std::fwrite(out.data(), 1, out.size(), file);
}

CaptureLog::~CaptureLog() { Close(); }

bool CaptureLog::Open(const std::string& path) {
    // The lock is recursive, so a caller already holding Lock() can still open, close or write.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A second Open closes the previous file first; path_ is set even when fopen fails.
    if (file_ != nullptr) std::fclose(file_);
    // 'b' keeps the C library from translating the CR LF written here, and 'e' is the glibc flag
    // for close-on-exec.
    file_ = std::fopen(path.c_str(), "wbe");
    path_ = path;
    // Marked in use while open: a run that joins the session folder tells a capture still
    // running from one that was killed by it.
    if (file_ != nullptr) os::MarkInUse(fileno(file_));
    return file_ != nullptr;
}

void CaptureLog::Close() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool CaptureLog::IsOpen() const { return file_ != nullptr; }

void CaptureLog::Write(bool toConsole, bool toLog, const char* format, va_list args) {
    WriteText(toConsole, toLog, common::text::VFormat(format, args));
}

void CaptureLog::WriteText(bool toConsole, bool toLog, const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (toConsole) os::ConsoleWrite(text);
    if (toLog && file_ != nullptr) {
        WriteCrLf(file_, text);
        // Each write is flushed at once, so the log is on disk up to the last line.
        std::fflush(file_);
    }
}

void CaptureLog::ToConsoleAndLog(const std::string& text) { WriteText(true, true, text); }

void CaptureLog::ToLog(const std::string& text) { WriteText(false, true, text); }

void CaptureLog::Console(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(true, false, format, args);
    va_end(args);
}

void CaptureLog::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(false, true, format, args);
    va_end(args);
}

void CaptureLog::Both(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(true, true, format, args);
    va_end(args);
}

}  // namespace capture
