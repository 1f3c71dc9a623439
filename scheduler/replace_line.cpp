/*
 * Reads the whole file as lines, rewrites the first line that holds the text with every occurrence
 * replaced (ASCII letter case ignored), and writes all lines with CR LF into the ".new" file named
 * by NewFileName. That file is then renamed onto the original. The original is not opened for
 * writing at any point, so every failure path only has to remove the ".new" file.
 */
#include "scheduler/replace_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/station/text_keys.h"

namespace scheduler {
namespace {

// Only A to Z are folded; other bytes, including non-ASCII letters, must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// Every occurrence of text (any letter case) replaced, scanning left to right.
std::string ReplaceIgnoringCase(const std::string& line, const std::string& text,
                                const std::string& replacement) {
    std::string lowerLine = LowerText(line), lowerText = LowerText(text);
    std::string out;
    size_t from = 0;
    // Lowering keeps the length, so positions found in lowerLine index line as well. For example,
    // line "aXbxc" with text "x" and replacement "-" gives "a-b-c". Text must not be empty, or the
    // scan never advances; the caller checks this.
    for (size_t at; (at = lowerLine.find(lowerText, from)) != std::string::npos;
         from = at + text.size()) {
        out.append(line, from, at - from);
        out += replacement;
    }
    out.append(line, from, std::string::npos);
    return out;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::string NewFileName(const std::string& file) {
    std::filesystem::path path(file);
    // "night.new" becomes "night.new.new", where replace_extension would have given back the file
    // itself; "night.txt" becomes "night.new".
    if (path.extension() == ".new") return file + ".new";  // never the file itself
    path.replace_extension(".new");
    return path.string();
}

bool ReplaceLineInFile(const std::string& file, const std::string& text,
                       const std::string& replacement, std::string* error) {
    std::vector<std::string> lines;
    try {
        lines = station::ReadTextLines(file);
    } catch (const std::exception& e) {
        return Fail(error, e.what());
    }
    // With empty text no line changes, but the file is still rewritten with CR LF endings.
    if (!text.empty()) {
        std::string lowerText = LowerText(text);
        for (std::string& line : lines) {
            if (LowerText(line).find(lowerText) == std::string::npos) continue;
            line = ReplaceIgnoringCase(line, text, replacement);
            break;
        }
    }
    std::string newFile = NewFileName(file);
    {
        std::ofstream out(newFile, std::ios::binary | std::ios::trunc);
        if (!out) return Fail(error, "Cannot write " + newFile + ": " + std::strerror(errno));
        for (const std::string& line : lines) out << line << "\r\n";
        // The flush pushes the buffered lines out before the stream is checked, so a full disk is
        // caught before the rename can put a short file in place.
        out.flush();
        if (!out) {
            out.close();
            std::remove(newFile.c_str());
            return Fail(error, "Cannot write " + newFile + ": " + std::strerror(errno));
        }
    }
    if (std::rename(newFile.c_str(), file.c_str()) != 0) {
        std::string why = std::strerror(errno);
        std::remove(newFile.c_str());
        return Fail(error, "Cannot replace " + file + " by " + newFile + ": " + why);
    }
    return true;
}

}  // namespace scheduler
