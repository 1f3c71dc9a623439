/*
 * Finds and lists folder entries the way a case-blind file system would. Names are matched to
 * masks and sorted ignoring ASCII case. MatchesMask and NameLessIgnoringCase do this for every
 * caller. PathIgnoringCase resolves each path part that is missing as written by listing its
 * parent folder and taking the first entry, in that order, that differs only in case. ListFolder
 * resolves its folder that way, filters entries by mask and kind, and sorts them.
 */
#include "base/listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace os {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Iterative match with one back-track point for the last '*' (linear in practice).
bool Match(std::string_view name, std::string_view mask) {
    // starMask is the mask index of the last '*' seen and starName is where that star's run of
    // name began; on a mismatch the star takes one more character. For "abcbc" against "a*c", the
    // first 'c' ends the mask with "bc" left over, so the star grows and the match succeeds at the
    // end.
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    // Without this, "*.*" would need a literal dot, and a name such as "README" would not match.
    if (mask == "*.*") mask = "*";
    return Match(name, mask);
}

bool NameLessIgnoringCase(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // When the lowered characters differ, they are compared as unsigned bytes, so bytes above
        // 127 sort after ASCII letters.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // When one name is a case-blind prefix of the other, the shorter name comes first.
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that are equal ignoring case fall back to exact bytes, so "ABC" sorts before "abc"
    // ('A' is 65 and 'a' is 97).
    return a < b;
}

std::string PathIgnoringCase(const std::string& path) {
    std::error_code ec;
    // A path that exists as written, or an empty path, is returned unchanged without any folder
    // reads.
    if (path.empty() || fs::exists(path, ec)) return path;
    bool trailing = path.back() == '/';
    // The trailing '/' is removed before splitting, because iterating "a/b/" would otherwise yield
    // an empty last part.
    fs::path written(trailing ? path.substr(0, path.size() - 1) : path);
    fs::path found;
    bool lost = false;  // once a part exists in no spelling, the rest stays as written
    for (const fs::path& part : written) {
        fs::path next = found / part;
        // The root, "." and ".." are never looked up. After one part is lost, the later parts are
        // appended as written.
        if (!lost && !fs::exists(next, ec) && part != "/" && part != "." && part != "..") {
            std::string wanted = part.string();
            std::vector<std::string> candidates;
            // The first part of a relative path is looked up in the current folder.
            fs::path parent = found.empty() ? fs::path(".") : found;
            for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                // A candidate must have the same length and match wanted used as a mask. Because
                // wanted may hold no '*' or '?', this amounts to equality ignoring case, and a
                // wanted part with a wildcard finds nothing.
                if (name.size() == wanted.size() && MatchesMask(name, wanted) &&
                    wanted.find_first_of("*?") == std::string::npos) {
                    candidates.push_back(name);
                }
            }
            if (candidates.empty()) {
                lost = true;
            } else {
                // Sorting makes the pick repeatable: with both "Logs" and "logs" on disk, "LOGS"
                // resolves to "Logs".
                std::sort(candidates.begin(), candidates.end(),
                          [](const std::string& a, const std::string& b) { return NameLessIgnoringCase(a, b); });
                next = found / candidates.front();
            }
        }
        found = next;
    }
    std::string result = found.string();
    if (trailing) result += '/';
    return result;
}

std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view mask, ListWhat what) {
    std::vector<FolderEntry> entries;
    // An empty folder means the current folder. The folder name itself is resolved ignoring case.
    std::string where = PathIgnoringCase(folder.empty() ? std::string(".") : folder);
    std::error_code ec;
    // An error opening or advancing the listing ends the loop, so the list may be empty or hold
    // only the entries read so far.
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!MatchesMask(name, mask)) continue;
        std::error_code typeError;
        // is_directory follows links. When the type cannot be read, the entry counts as not a
        // folder.
        bool isFolder = it->is_directory(typeError);
        if ((what == ListWhat::Files && isFolder) || (what == ListWhat::Folders && !isFolder)) continue;
        entries.push_back({name, isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return NameLessIgnoringCase(a.name, b.name);
    });
    return entries;
}

std::vector<std::string> FileNames(const std::string& folder, std::string_view mask) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(folder, mask, ListWhat::Files)) names.push_back(entry.name);
    return names;
}

bool ModificationTime(const std::string& path, int64_t& unixSeconds) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    // Only whole seconds are kept; the nanoseconds in st_mtim are dropped.
    unixSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    return true;
}

}  // namespace os
