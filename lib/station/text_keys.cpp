/*
 * Reads and edits key=value settings files. A file may start with a UTF-8 byte-order mark or a
 * UTF-16 one in either byte order. Reading decodes it to plain UTF-8 without the mark and splits
 * the text into lines without their LF or CRLF ends. The lookups work on those lines, cutting "//"
 * comments and matching key text. UpdateKeyInFile reads the same way, but keeps each line's end
 * and the file's encoding. It rewrites the matching lines and writes the result to a temporary
 * file beside the original, syncs it, and renames it over the original.
 */
#include "lib/station/text_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/station/log.h"
#include "base/listing.h"

namespace station {
namespace {

std::string ReadWholeFile(const std::string& file) {
    // Opened in binary mode so CRs and byte-order marks arrive untouched. A file that cannot be
    // opened throws instead of reading as empty.
    std::ifstream in(os::PathIgnoringCase(file), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the file " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard UTF-8 encoding by range, e.g. U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. There is no
// range check; the callers in this file pass at most 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string FromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    // Reads the 16-bit unit at byte i, with the high byte first or second according to the byte
    // order.
    auto unit = [&](size_t i) -> uint32_t {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return (static_cast<uint32_t>(hi) << 8) | lo;
    };
    // i + 1 < size stops before an odd final byte, which is how that byte is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t code = unit(i);
        // A high surrogate pairs only when a whole second unit follows (i + 3 < size). For
        // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Any surrogate left here is unpaired (a low one, or a high one without its low half), so
        // it becomes U+FFFD.
        AppendUtf8(out, (code >= 0xD800 && code < 0xE000) ? 0xFFFD : code);
    }
    return out;
}

// UTF-8 to UTF-16 with its byte-order mark; a byte that starts no UTF-8 sequence becomes U+FFFD.
std::string ToUtf16(const std::string& text, bool bigEndian) {
    // The mark is written first, so the output reads back as the same encoding in EncodingOf.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unit = [&](uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3, 11110xxx is 4. A continuation byte or anything higher gives 0, which
        // marks the byte as invalid.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A sequence that would run past the end of the text is invalid.
        bool whole = length > 0 && i + length <= text.size();
        uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Each following byte must be a continuation byte (10xxxxxx) and adds six bits to the code
        // point.
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // On a broken sequence, a value beyond U+10FFFF or a surrogate value, only one byte is
        // skipped, so each bad byte gives its own U+FFFD and decoding resumes at the next byte.
        if (!whole || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            unit(0xFFFD);
            i += 1;
            continue;
        }
        // Split into a surrogate pair, e.g. U+1F600 gives D83D DE00, the inverse of FromUtf16.
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
        i += length;
    }
    return out;
}

enum class Encoding { Plain, Utf8Mark, Utf16Little, Utf16Big };

// The UTF-8 mark is tested first. A file too short for any mark is Plain.
Encoding EncodingOf(const std::string& bytes) {
    auto starts = [&](const char* mark, size_t n) { return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3)) return Encoding::Utf8Mark;
    if (starts("\xFF\xFE", 2)) return Encoding::Utf16Little;
    if (starts("\xFE\xFF", 2)) return Encoding::Utf16Big;
    return Encoding::Plain;
}

// Settings files edited on Windows may be UTF-8 or UTF-16 (either byte order) with a
// byte-order mark: decoded to UTF-8 without it. Text without a mark is taken as it is.
std::string DecodeByteOrderMark(const std::string& bytes) {
    switch (EncodingOf(bytes)) {
        case Encoding::Utf8Mark: return bytes.substr(3);
        case Encoding::Utf16Little: return FromUtf16(bytes, 2, false);
        case Encoding::Utf16Big: return FromUtf16(bytes, 2, true);
        case Encoding::Plain: break;
    }
    return bytes;
}

// The decoded text back in the file's own encoding (DecodeByteOrderMark undone).
std::string EncodeAs(Encoding encoding, const std::string& text) {
    switch (encoding) {
        case Encoding::Utf8Mark: return "\xEF\xBB\xBF" + text;
        case Encoding::Utf16Little: return ToUtf16(text, false);
        case Encoding::Utf16Big: return ToUtf16(text, true);
        case Encoding::Plain: break;
    }
    return text;
}

struct RawLine {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" (last line without one)
};

// Splits at LF only and then moves a trailing CR into the line end. "a\r\nb" gives {"a", "\r\n"}
// and {"b", ""}. A lone CR inside a line stays in its text. Text ending in LF yields no extra
// empty line, and empty text yields no lines.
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
            // A CR at the very end of the text, with no LF after it, is kept as the end "\r", so
            // the rewrite keeps it.
            line.end = line.end.empty() ? "\r" : "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Lower(std::string text) {
    // Each char goes through unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The key part of a settings line: the text before its first "=", and before any "//".
std::string KeyPart(const std::string& line) {
    // A line without "=" keeps its whole text, because substr with npos takes the rest. "a//x=1"
    // gives "a".
    std::string part = line.substr(0, line.find('='));
    return part.substr(0, part.find("//"));
}

void WriteAll(int fd, const std::string& text, const std::string& file) {
    size_t done = 0;
    // write may accept only part of the text, so it loops until all is written. A call interrupted
    // by a signal (EINTR) is retried.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& file) {
    // Throws when the file cannot be read. Line ends are dropped, and a byte-order mark is decoded
    // first, so the first line has no mark in front of its key.
    return SplitTextLines(DecodeByteOrderMark(ReadWholeFile(file)));
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (RawLine& line : SplitRawLines(text)) lines.push_back(std::move(line.text));
    return lines;
}

// Everything from the first "//" is removed, including a "//" inside a value.
std::string CutComment(const std::string& line) { return line.substr(0, line.find("//")); }

// The result is the whole comment-free line, key and "=" included, of the last line containing
// key. The match is a case-sensitive substring anywhere in the line. The result is empty when no
// line matches.
void FindLineInFile(const std::string& file, const std::string& key, std::string& value) {
    value.clear();
    for (const std::string& line : ReadTextLines(file)) {
        std::string cut = CutComment(line);
        if (cut.find(key) != std::string::npos) value = cut;
    }
}

// Matching ignores case and tests whether the key part of a line (before "=" and any "//")
// contains the key. Every matching line is rewritten, not only the first. The text before "=" is
// kept as it was, and everything after it is replaced. For example, with key "SMTPPort",
// "smtpport= 25" becomes "smtpport=587". Lines without "=" are never touched. The old and new
// lines, values included, are logged.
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
    // The lines as the lookups read them (a byte-order mark decoded), written back in the
    // file's own encoding.
    const std::string bytes = ReadWholeFile(path);
    const Encoding encoding = EncodingOf(bytes);
    std::vector<RawLine> raw = SplitRawLines(DecodeByteOrderMark(bytes));
    std::vector<std::string> lines;
    for (const RawLine& line : raw) lines.push_back(line.text);
    // SetKeyValue only edits lines and never adds or removes one, so lines[i] still lines up with
    // raw[i] and its end. When nothing matches, the same content is written back.
    SetKeyValue(lines, key, value);
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) text += lines[i] + raw[i].end;
    text = EncodeAs(encoding, text);

    // The temporary file is in the same folder, so the rename stays on one filesystem. The pid
    // keeps concurrent processes apart, and O_EXCL makes the open fail if such a file already
    // exists.
    std::string temporary = path + ".new" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    struct stat original {};
    // The original's permission bits are copied, so a private file stays private after the
    // replacement.
    if (stat(path.c_str(), &original) == 0) fchmod(fd, original.st_mode & 07777);
    try {
        WriteAll(fd, text, file);
        // The data is synced before the rename, so the original is replaced only by content
        // already written out. On any failure the temporary file is closed and removed, and the
        // original is left as it was.
        if (fsync(fd) != 0) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    close(fd);
    // rename replaces the original in one step. If it fails, the temporary file is removed and the
    // saved errno is reported.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        throw std::runtime_error("cannot replace " + file + ": " + std::strerror(error));
    }
}

}  // namespace station
