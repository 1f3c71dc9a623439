#pragma once
// Line-by-line reading of the station's text files. Files come from this suite (CR LF), from
// the outside detector, or were edited by hand on Windows: every reader must accept LF and
// CR LF, trailing blanks and over-long lines without ever overrunning a buffer, which is why
// the readers work on std::string lines instead of scanning the stream directly.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "common/text/format.h"  // Format, which the readers' messages use

namespace common::text {

// True when the path opens for reading as a file; a folder does not (the system opens one as a
// stream that reads nothing, which a reader would take for an empty file).
bool TextFileReadable(const std::string& path);

// Reads one line at a time with its line ending (LF or CR LF) removed. One line can be put
// back, so that a reader that meets the start of the next record can leave it for later.
class TextLineReader {
public:
    // False when the file does not open for reading, and for a folder.
    bool Open(const std::string& path);
    bool IsOpen() const { return stream_.is_open(); }
    void Close();

    // False at the end of the file.
    bool ReadLine(std::string& line);
    void PutBack(std::string line);

    // Number of the line read last, counted from 1 (for messages).
    int64_t LineNumber() const { return lineNumber_; }
    const std::string& Path() const { return path_; }

private:
    std::ifstream stream_;
    std::string path_;
    std::optional<std::string> pending_;
    int64_t lineNumber_ = 0;
};

// The text without trailing blanks, tabs, CR and LF.
std::string TrimRight(const std::string& text);

// The text without leading blanks and tabs.
std::string TrimLeft(const std::string& text);

// For a "label = value" line: the text after the first '=', leading blanks skipped, trailing
// blanks and CR removed. Empty when the line has no '='; *found tells the two cases apart.
std::string LabelledText(const std::string& line, bool* found = nullptr);

// The value of a "label = value" line scanned as a number; nothing is stored when the line
// has no '=' or the value does not scan.
bool LabelledInt(const std::string& line, int32_t& value);
bool LabelledDouble(const std::string& line, double& value);

// Reads up to the next line that holds an '=': lines without one belong to the next label, as
// in the hand-edited settings files whose labels are skipped by position. False at the end.
bool ReadLabelledLine(TextLineReader& reader, std::string& line);

// Prints " WARNING: " and the text on the console.
void ReportWarning(const std::string& text);

// A path or folder read from a file made on Windows: backslashes become '/', trailing blanks
// and CR go.
std::string PortablePath(const std::string& text);

}  // namespace common::text
