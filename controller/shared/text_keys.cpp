/*
 * Reads settings text files found by a case-ignoring path, splits them into lines and finds or
 * rewrites key lines. UpdateKeyInFile keeps each line's own end, changes only the matching lines,
 * writes a sibling temporary file with the original mode, syncs it and renames it over the
 * original. A failure removes the temporary and leaves the original as it was.
 */
#include "controller/shared/text_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "controller/shared/log.h"
#include "platform/os/listing.h"

namespace controller {
namespace {

std::string ReadWholeFile(const std::string& file) {
    std::ifstream in(os::PathIgnoringCase(file), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the file " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RawLine {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" (last line without one)
};

// Example: "a\r\nb\n" gives {"a","\r\n"} and {"b","\n"}, and "x\r" gives {"x","\r"}; empty text
// gives no lines, and a final "\n" adds no empty line.
std::vector<RawLine> SplitRawLines(const std::string& text) {
    std::vector<RawLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t newline = text.find('\n', pos);
        RawLine line;
        if (newline == std::string::npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else {
            line.text = text.substr(pos, newline - pos);
            line.end = "\n";
            pos = newline + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = line.end.empty() ? "\r" : "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The key part of a settings line: the text before its first "=", and before any "//".
std::string KeyPart(const std::string& line) {
    // Without "=", find gives npos and the whole line is kept; "Path//x=1" gives "Path".
    std::string part = line.substr(0, line.find('='));
    return part.substr(0, part.find("//"));
}

void WriteAll(int fd, const std::string& text, const std::string& file) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; a write of zero bytes counts as a failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& file) {
    return SplitTextLines(ReadWholeFile(file));
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (RawLine& line : SplitRawLines(text)) lines.push_back(std::move(line.text));
    return lines;
}

std::string CutComment(const std::string& line) { return line.substr(0, line.find("//")); }

// The last matching line wins, and the match is a case-sensitive substring of the line with its
// "//" comment cut. The value is cleared first, so no match leaves it empty.
void FindLineInFile(const std::string& file, const std::string& key, std::string& value) {
    value.clear();
    for (const std::string& line : ReadTextLines(file)) {
        std::string cut = CutComment(line);
        if (cut.find(key) != std::string::npos) value = cut;
    }
}

// Each line whose key part holds the key as a case-insensitive substring is changed, so "path"
// also matches "ArchivePath_extra". Example: "ArchivePath_extra=old" with value "/r" becomes
// "ArchivePath_extra=/r". Anything after the old value, a comment too, is dropped. Lines without
// "=" are skipped.
void SetKeyValue(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
    std::string wanted = Lower(key);
    for (std::string& line : lines) {
        if (line.find('=') == std::string::npos) continue;
        if (Lower(KeyPart(line)).find(wanted) == std::string::npos) continue;
        WriteLogLine("Old StrList[Index] : " + line);
        line = line.substr(0, line.find('=')) + "=" + value;
        WriteLogLine("New StrList[Index] : " + line);
    }
}

void UpdateKeyInFile(const std::string& file, const std::string& key, const std::string& value) {
    std::string path = os::PathIgnoringCase(file);
    // The path is resolved once, so the file read is the one replaced.
    std::vector<RawLine> raw = SplitRawLines(ReadWholeFile(path));
    std::vector<std::string> lines;
    for (const RawLine& line : raw) lines.push_back(line.text);
    SetKeyValue(lines, key, value);
    std::string text;
    // SetKeyValue only edits lines in place, so lines and raw keep the same count and each line
    // gets back its own end.
    for (size_t i = 0; i < raw.size(); ++i) text += lines[i] + raw[i].end;

    std::string temporary = path + ".new" + std::to_string(getpid());
    // O_EXCL refuses a temporary name that already exists rather than writing into another file.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    struct stat original {};
    // The original's permission bits are copied onto the new file.
    if (stat(path.c_str(), &original) == 0) fchmod(fd, original.st_mode & 07777);
    try {
        WriteAll(fd, text, file);
        // Syncing before the rename puts the new text on disk before the name points at it.
        if (fsync(fd) != 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    close(fd);
    // On failure the original file is untouched and only the temporary is removed.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        throw std::runtime_error("cannot replace " + file + ": " + std::strerror(error));
    }
}

}  // namespace controller
