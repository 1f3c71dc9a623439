/*
 * Whole-file reads and writes, and line, count and order helpers for text that tests compare.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace test_support {

// A file that cannot be opened yields an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    // Errors while making the folder are ignored, and a failed write leaves no trace.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only one CR before each LF is dropped. A last line without LF is still returned, empty
        // text gives no lines, and "a\n" gives one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FileLines(const std::filesystem::path& path) { return Lines(ReadAll(path)); }

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR goes before every LF, even one already after a CR: "\r\n" becomes "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<std::string> EntryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error stops the listing; names read before it are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int CountOf(const std::string& text, const std::string& what) {
    if (what.empty()) return 0;
    int n = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Each search starts after the end of the previous match, so parts cannot overlap; empty parts
// give true.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

}  // namespace test_support
