// The newest calibration of a camera that is not after a given moment.
//
// The folder listing is sorted by name, ignoring case, before the choice is made, as the file
// system the stations first ran on returned it: the choice then depends only on the names in
// the folder, never on the order a listing happens to give them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;

namespace common::cal {

namespace {

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && ::strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           ::strcasecmp(s.c_str() + s.size() - suffix.size(), suffix.c_str()) == 0;
}

bool ContainsNoCase(const std::string& s, const char* part) {
    return ::strcasestr(s.c_str(), part) != nullptr;
}

bool NameLessNoCase(const std::string& a, const std::string& b) {
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// The calibration time a CAL name carries, as a Julian date; false when the name does not
// have the shape of a CAL name.
bool NameJulianDate(const std::string& name, double& jd) {
    static const std::regex current(
        R"(^[^_]+_(\d{6})_(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})_(\d{3})\.txt$)",
        std::regex::icase);
    static const std::regex older(
        R"(^[^_]+_(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})_(\d{3})\.txt$)", std::regex::icase);
    std::smatch m;
    int first = 0;
    if (ContainsNoCase(name, "CAL_")) {
        if (!std::regex_match(name, m, current)) return false;
        first = 2;
    } else {
        if (!std::regex_match(name, m, older)) return false;
        first = 1;
    }
    int32_t v[7];
    for (int k = 0; k < 7; ++k) v[k] = std::stoi(m[static_cast<size_t>(first + k)].str());
    jd = JulianDateTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    return true;
}

}  // namespace

int32_t LatestCALfile(const std::string& folder, double jd, const std::string& prefix,
                      std::string& name) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string found = it->path().filename().string();
        if (StartsWithNoCase(found, prefix) && EndsWithNoCase(found, ".txt"))
            names.push_back(found);
    }
    if (ec)
        os::ConsoleWrite(
            common::text::Format(" Cannot list the calibration folder %s: %s\n", folder.c_str(), ec.message().c_str()));
    std::sort(names.begin(), names.end(), NameLessNoCase);

    bool chosen = false;
    double chosenJd = 0.0;
    for (const std::string& candidate : names) {
        double candidateJd = 0.0;
        if (!NameJulianDate(candidate, candidateJd)) {
            os::ConsoleWrite(common::text::Format(" Skipping %s: not a calibration file name\n", candidate.c_str()));
            continue;
        }
        // The first file is the choice whatever its date; a later one replaces it when it is
        // not after the moment and at least as close to it.
        if (!chosen || (candidateJd <= jd && std::fabs(jd - candidateJd) <= std::fabs(jd - chosenJd))) {
            name = candidate;
            chosenJd = candidateJd;
            chosen = true;
        }
    }
    if (!chosen) return 2;

    if (prefix.find("CAL") != std::string::npos)
        os::ConsoleWrite(common::text::Format(" Latest cal filename is %s \n", name.c_str()));
    else
        os::ConsoleWrite(common::text::Format(" Latest fov filename is %s \n", name.c_str()));
    return 0;
}

}  // namespace common::cal
