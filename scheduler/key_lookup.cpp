#include "scheduler/key_lookup.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace scheduler {
namespace {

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
    auto unit = [&](size_t i) -> uint32_t {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return (static_cast<uint32_t>(hi) << 8) | lo;
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (code >= 0xD800 && code < 0xE000) ? 0xFFFD : code);
    }
    return out;
}

std::string DecodeText(const std::string& bytes) {
    auto starts = [&](const char* mark, size_t n) { return bytes.compare(0, n, mark, n) == 0; };
    if (bytes.size() >= 3 && starts("\xEF\xBB\xBF", 3)) return bytes.substr(3);
    if (bytes.size() >= 2 && starts("\xFF\xFE", 2)) return FromUtf16(bytes, 2, false);
    if (bytes.size() >= 2 && starts("\xFE\xFF", 2)) return FromUtf16(bytes, 2, true);
    return bytes;
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Cannot read file " + path);
    std::string text = DecodeText(bytes);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void FindLineInFileCleared(const std::string& file, const std::string& key, std::string& value) {
    value.clear();
    for (std::string& line : ReadTextLines(file)) {
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        if (line.find(key) != std::string::npos) value = line;
    }
}

}  // namespace scheduler
