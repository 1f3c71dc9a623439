#pragma once
// CaptureStats.log and the console of a capture program.
//
// Once the threads run, every line goes out under the logging lock, so that lines of different
// threads never mix; each log line is flushed at once, so that the log up to a failure survives
// it. The log's lines end with CR LF like every text file of the suite; the console keeps LF.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/detections/subset_merge.h"
#include "common/text/format.h"

namespace capture {

class CaptureLog : public common::detections::MergeReport {
public:
    CaptureLog() = default;
    ~CaptureLog() override;
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return path_; }

    // printf-style text to the console, the log, or both, each under the logging lock.
    void Console(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Both(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The merge's reports, as Both and Log write them.
    void ToConsoleAndLog(const std::string& text) override;
    void ToLog(const std::string& text) override;

    // The logging lock, for callers that must keep several lines or a test together.
    std::recursive_mutex& Lock() { return lock_; }

private:
    void Write(bool toConsole, bool toLog, const char* format, va_list args);
    void WriteText(bool toConsole, bool toLog, const std::string& text);
    std::recursive_mutex lock_;
    std::FILE* file_ = nullptr;
    std::string path_;
};

// The capture code formats its texts with the common library's Format.
using common::text::Format;

// Writes text to an open file with every LF turned into CR LF.
void WriteCrLf(std::FILE* file, const std::string& text);

}  // namespace capture
