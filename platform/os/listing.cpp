/*
 * Lists the regular files of one folder whose names match a wildcard mask, and sorts them in a
 * case-blind name order. ListFiles walks the folder, keeps only regular-file entries, filters each
 * bare name through Match, then sorts with NameLessIgnoringCase; MatchesMask exposes the same
 * matcher. Both compare letters through Upper, so "ff_a.BIN" and "FF_A.bin" match and sort alike.
 */
#include "platform/os/listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace os {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Matching by the usual two-pointer walk: on a mismatch after a '*' the star takes one more
// character. Linear in practice, and never recursive, whatever the mask holds.
bool Match(const std::string& name, const std::string& mask) {
    // starMask holds the mask index of the last '*' and starName where that star's run ends; for
    // "aXbXc" against "a*b*c", 'X' fails against 'b', so the star takes it and matching resumes at
    // name index 2.
    size_t n = 0, m = 0;
    size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && Upper(mask[m]) == Upper(name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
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

bool MatchesMask(const std::string& name, const std::string& mask) { return Match(name, mask); }

bool NameLessIgnoringCase(const std::string& a, const std::string& b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(Upper(a[i]));
        unsigned char y = static_cast<unsigned char>(Upper(b[i]));
        if (x != y) return x < y;
    }
    // A case-blind prefix sorts first ("a" before "ab"); names equal but for case fall back to
    // byte order, so "AB" precedes "ab" and distinct names never tie.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask,
                                   std::string* error) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        std::string name = it->path().filename().string();
        if (Match(name, mask)) names.push_back(std::move(name));
    }
    // A failure to open or to advance the folder drops the names already gathered, so a caller
    // never gets a partial listing.
    if (ec) {
        if (error != nullptr) *error = folder + ": " + ec.message();
        names.clear();
        return names;
    }
    std::sort(names.begin(), names.end(), NameLessIgnoringCase);
    return names;
}

}  // namespace os
