/*
 * Matches names against wildcard masks with ASCII case ignored, and lists a folder's entries of a
 * chosen kind in case-blind order. ListNames iterates the folder, filters each entry by EntryKind
 * and then by MaskMatches, and finally sorts with SortIgnoringCase.
 */
#include "platform/os/name_mask.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace os {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool MaskMatches(const std::string& name, const std::string& mask) {
    // "*.*" is accepted outright, so a name with no dot, such as "download", matches it too.
    if (mask == "*.*") return true;
    // Greedy match with one back-track point, the last '*' seen.
    size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            // Back-tracking to the last star: "abcabcabd" against "*abd" fails at the first 'c',
            // so the star takes one more character and matching restarts, until the star covers
            // "abcabc".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

void SortIgnoringCase(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool less = std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) < Lower(y); });
        const bool greater = std::lexicographical_compare(
            b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return Lower(x) < Lower(y); });
        // When neither name is case-blind less than the other, they are equal but for case and
        // byte order decides.
        return less || (!greater && a < b);
    });
}

std::vector<std::string> ListNames(const std::string& folder, const std::string& mask, EntryKind kind) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and the loop never runs; an error while advancing
    // stops it with the names found so far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        const bool isFile = it->is_regular_file(typeError);
        if ((kind == EntryKind::Files && !isFile) || (kind == EntryKind::Folders && !isFolder)) continue;
        std::string name = it->path().filename().string();
        if (MaskMatches(name, mask)) names.push_back(std::move(name));
    }
    SortIgnoringCase(names);
    return names;
}

}  // namespace os
