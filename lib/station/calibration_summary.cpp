/*
 * Picks calibration summary lines out of a log's lines. SummaryLines keeps every line that
 * contains "Camera". LastNudgeSummary scans from an index, splits each such line into
 * blank-separated words and keeps the last one whose first word is "Camera" and whose second is
 * the given camera number. It then collapses repeated blanks in the kept line.
 */
#include "lib/station/calibration_summary.h"

#include <sstream>

#include "lib/station/ini_keys.h"

namespace station {
namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
}

// Compares the two fields as whole numbers, so "000101" and "101" match; a field that does not
// parse never matches, even against itself.
bool SameCamera(const std::string& a, const std::string& b) {
    int64_t x = 0, y = 0;
    return ParseWholeNumber(a, x) && ParseWholeNumber(b, y) && x == y;
}

bool Holds(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

}  // namespace

std::vector<std::string> SummaryLines(const std::vector<std::string>& lines) {
    std::vector<std::string> summaries;
    for (const std::string& line : lines) {
        if (Holds(line, "Camera")) summaries.push_back(line);
    }
    return summaries;
}

std::optional<NudgeSummary> LastNudgeSummary(const std::vector<std::string>& lines, size_t from,
                                             const std::string& camera) {
    std::optional<NudgeSummary> found;
    for (size_t i = from; i < lines.size(); ++i) {
        if (!Holds(lines[i], "Camera")) continue;
        std::vector<std::string> fields = Fields(lines[i]);
        // The size check guards fields[2], the flag.
        if (fields.size() > 2 && fields[0] == "Camera" && SameCamera(fields[1], camera)) {
            found = NudgeSummary{lines[i], {}, fields[1], fields[2]};
        }
    }
    if (!found) return found;
    found->collapsed = found->line;
    // The search restarts from the start after each erase and removes one blank of a pair, so "a
    // b" becomes "a  b", then "a b".
    for (size_t at; (at = found->collapsed.find("  ")) != std::string::npos;) found->collapsed.erase(at, 1);
    return found;
}

}  // namespace station
