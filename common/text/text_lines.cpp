/*
 * Reads text files through TextLineReader, which strips CR and a leading UTF-8 byte order mark and
 * keeps a line count that PutBack steps back. Free helpers trim blanks and take the value from
 * "label = value" lines, which LabelledInt and LabelledDouble scan with sscanf. Open calls Close
 * first, so a reader can be reused and its count starts again at zero.
 */
#include "common/text/text_lines.h"
#include "base/console.h"
#include "common/text/format.h"

#include <cstdio>
#include <filesystem>

namespace common::text {

namespace {

// A folder opens as a stream that reads nothing: taken so, it would be an empty file.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    // The error_code form makes a missing or unreachable path count as "not a folder" instead of
    // throwing.
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

bool TextFileReadable(const std::string& path) {
    if (IsFolder(path)) return false;
    std::ifstream probe(path, std::ios::binary);
    return probe.is_open();
}

bool TextLineReader::Open(const std::string& path) {
    Close();
    // The path is kept even when opening fails, so messages can still name the file.
    path_ = path;
    if (IsFolder(path)) return false;
    stream_.open(path, std::ios::in | std::ios::binary);
    return stream_.is_open();
}

void TextLineReader::Close() {
    if (stream_.is_open()) stream_.close();
    // Clears end-of-file and fail bits left by the last read before the stream is reused.
    stream_.clear();
    pending_.reset();
    lineNumber_ = 0;
}

bool TextLineReader::ReadLine(std::string& line) {
    // A put-back line is returned before any new read, and counted again because PutBack took one
    // off.
    if (pending_) {
        line = std::move(*pending_);
        pending_.reset();
        ++lineNumber_;
        return true;
    }
    if (!stream_.is_open() || !std::getline(stream_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors on Windows may start a file with a UTF-8 byte order mark.
    if (lineNumber_ == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    ++lineNumber_;
    return true;
}

void TextLineReader::PutBack(std::string line) {
    // Only one line is held: a second PutBack before the next ReadLine replaces the first.
    pending_ = std::move(line);
    --lineNumber_;
}

std::string TrimRight(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimLeft(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string LabelledText(const std::string& line, bool* found) {
    size_t equals = line.find('=');
    if (found) *found = equals != std::string::npos;
    if (equals == std::string::npos) return std::string();
    // Splits at the first '=', so "a = b = c" gives "b = c", and "rate =  25 \r" gives "25".
    return TrimRight(TrimLeft(line.substr(equals + 1)));
}

bool LabelledInt(const std::string& line, int32_t& value) {
    bool found = false;
    std::string text = LabelledText(line, &found);
    int scanned = 0;
    // sscanf takes a leading number and ignores the rest, so "12 frames" gives 12, while "x12"
    // fails and leaves value untouched.
    if (!found || std::sscanf(text.c_str(), "%d", &scanned) != 1) return false;
    value = scanned;
    return true;
}

bool LabelledDouble(const std::string& line, double& value) {
    bool found = false;
    std::string text = LabelledText(line, &found);
    double scanned = 0.0;
    if (!found || std::sscanf(text.c_str(), "%lf", &scanned) != 1) return false;
    value = scanned;
    return true;
}

bool ReadLabelledLine(TextLineReader& reader, std::string& line) {
    while (reader.ReadLine(line)) {
        if (line.find('=') != std::string::npos) return true;
    }
    return false;
}

void ReportWarning(const std::string& text) { os::ConsoleWrite(Format(" WARNING: %s\n", text.c_str())); }

std::string PortablePath(const std::string& text) {
    std::string path = TrimRight(text);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace common::text
