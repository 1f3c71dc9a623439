// CameraSites.txt and the camera parameter files it names.
#include <cmath>
#include <cstdio>

#include "common/station/camera_sites.h"
#include "common/station/site_bounds.h"
#include "common/text/path_utils.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::text::AppendBackslash;
using common::text::Format;
using common::text::IsBareFileName;
using common::text::SplitPathName;

namespace common::station {

namespace {

// Caps applied by Bounded: a longer station name or description is cut to this many characters,
// never refused.
constexpr size_t kMaxStationName = 255;
constexpr size_t kMaxDescription = 127;

// Uses SitePi rather than a full-precision pi, so 90 degrees gives 1.570796327.
double Radians(double degrees) { return degrees * SitePi / 180.0; }

std::string Bounded(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

// One site row: "%d %lf %lf %lf %s %3s %[^\n]". False when it does not scan.
bool ScanSiteRow(const std::string& line, CameraSiteRow& row) {
    // The %n offsets do not count in the sscanf result, so fewer than four items means a number
    // did not scan. A consumed value still at 0 means the scan stopped before reaching the
    // parameter file.
    int consumed = 0;
    int numbers[4] = {};  // where the latitude, longitude and height start, and where they end
    // Each "%lf %n" records the offset after the number and its following blanks, which is where
    // the next number starts. For "101 45.0 -75.5 0.120 cam.txt ABC Obs", numbers[0] is 4 and
    // numbers[1] is 9, so the latitude slice is "45.0 " and is trimmed to "45.0".
    if (std::sscanf(line.c_str(), "%d %n%lf %n%lf %n%lf%n %n", &row.camera, &numbers[0], &row.latitude, &numbers[1],
                    &row.longitude, &numbers[2], &row.height, &numbers[3], &consumed) < 4 || consumed == 0) {
        return false;
    }
    // The numbers are kept as written, so RangeRefusal can quote a value such as "nan" exactly as
    // it stands in the file.
    std::string* texts[3] = {&row.latitudeText, &row.longitudeText, &row.heightText};
    for (int k = 0; k < 3; ++k)
        *texts[k] = common::text::TrimRight(line.substr(static_cast<size_t>(numbers[k]),
                                                        static_cast<size_t>(numbers[k + 1] - numbers[k])));
    std::string rest = line.substr(static_cast<size_t>(consumed));
    // The parameter file name runs to the first blank. With no blank after it, nothing is left,
    // the code comes out empty and the row is rejected.
    size_t end = rest.find_first_of(" \t");
    row.parameterFile = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : common::text::TrimLeft(rest.substr(end));
    // The site code is at most three characters; what follows is the station name.
    size_t codeLength = 0;
    // The code stops at three characters even without a blank, so "ABCD Obs" gives the code "ABC"
    // and the station "D Obs".
    while (codeLength < 3 && codeLength < rest.size() && rest[codeLength] != ' ' &&
           rest[codeLength] != '\t') {
        ++codeLength;
    }
    row.code = rest.substr(0, codeLength);
    row.station = common::text::TrimRight(common::text::TrimLeft(rest.substr(codeLength)));
    return !row.parameterFile.empty() && !row.code.empty();
}

// Reads the camera parameter file into site. CannotOpenCameraFile or CameraFileRefused with the
// message when it cannot be used.
SiteStatus ReadCameraParameters(const std::string& path, CameraSiteRecord& site, std::string* message) {
    common::text::TextLineReader in;
    if (!in.Open(path)) {
        *message = Format(" Cannot open the camera file %s for reading ", path.c_str());
        return SiteStatus::CannotOpenCameraFile;
    }
    std::string line;
    int k = 0;
    // k counts before the read, so the warning numbers the value among all thirteen, the two
    // description lines included.
    auto next = [&](const char* what) {
        ++k;
        if (common::text::ReadLabelledLine(in, line)) return true;
        common::text::ReportWarning(Format("%s ends before its %s (value %d of 13)", path.c_str(), what, k));
        return false;
    };
    // A file that ends early is not refused: Ok is returned and every later field keeps the
    // default it already had.
    if (!next("camera description")) return SiteStatus::Ok;
    site.cameraDescription = Bounded(common::text::LabelledText(line), kMaxDescription);
    if (!next("lens description")) return SiteStatus::Ok;
    site.lensDescription = Bounded(common::text::LabelledText(line), kMaxDescription);

    struct Number {
        const char* what;
        double* field;
    };
    // The table order is the file's line order, because values are taken by position; each entry
    // points at the field of site it fills.
    const Number numbers[] = {
        {"frame rate", &site.frameRate},       {"focal length", &site.focalLength},
        {"focal ratio", &site.focalRatio},     {"horizontal pixel pitch", &site.pixelPitchH},
        {"vertical pixel pitch", &site.pixelPitchV}, {"B response", &site.spectralB},
        {"V response", &site.spectralV},       {"R response", &site.spectralR},
        {"I response", &site.spectralI},       {"vignetting coefficient", &site.vignetting},
        {"gamma", &site.gamma},
    };
    for (const Number& number : numbers) {
        if (!next(number.what)) break;
        // A value that does not scan is warned about and skipped, keeping its default. The
        // following lines still fill their own fields.
        if (!common::text::LabelledDouble(line, *number.field)) {
            common::text::ReportWarning(Format("the %s on line %lld of %s does not scan: \"%.60s\"",
                                               number.what, static_cast<long long>(in.LineNumber()),
                                               path.c_str(), line.c_str()));
            continue;
        }
        // The frame rate times every block and sky position of the camera; 0 says it has none.
        if (number.field != &site.frameRate || site.frameRate == 0.0) continue;
        const std::string why = RangeRefusal(number.what, common::text::LabelledText(line), site.frameRate,
                                             kFrameRateRange);
        if (!why.empty()) {
            *message = Format(" Camera file %s is damaged: line %lld: %s ", path.c_str(),
                              static_cast<long long>(in.LineNumber()), why.c_str());
            return SiteStatus::CameraFileRefused;
        }
    }

    double sum = site.spectralB + site.spectralV + site.spectralR + site.spectralI;
    if (sum == 0.0 || !std::isfinite(sum)) {
        common::text::ReportWarning(Format("the spectral responses in %s do not add up to a usable sum, "
                                           "kept as read", path.c_str()));
        return SiteStatus::Ok;
    }
    site.spectralB /= sum;
    site.spectralV /= sum;
    site.spectralR /= sum;
    site.spectralI /= sum;
    return SiteStatus::Ok;
}

}  // namespace

namespace {

// Why a row's place on the Earth cannot be taken; empty when it can.
std::string RowRefusal(const CameraSiteRow& row) {
    // All three checks are evaluated, but only the first non-empty reason, in the order latitude,
    // longitude, height, is returned.
    for (const std::string& why : {RangeRefusal("latitude", row.latitudeText, row.latitude, kPoleToPole),
                                   RangeRefusal("longitude", row.longitudeText, row.longitude, kLongitudeRange),
                                   RangeRefusal("height", row.heightText, row.height, kHeightRange)}) {
        if (!why.empty()) return why;
    }
    return "";
}

// The record of a found row, its camera parameter file read; the status and message of what
// keeps it from being used.
SiteStatus FillSite(const CameraSiteRow& row, const std::string& sitesPath, CameraSiteRecord& site,
                    std::string* message) {
    // A refused row returns before any field is set, so site keeps the defaults the caller reset
    // it to.
    const std::string refusal = RowRefusal(row);
    if (!refusal.empty()) {
        *message = Format(" Sites file %s is damaged: line %lld (camera %d): %s ", sitesPath.c_str(),
                          static_cast<long long>(row.line), row.camera, refusal.c_str());
        return SiteStatus::RowRefused;
    }
    std::string folder, name;
    SplitPathName(sitesPath, folder, name);
    // The row's fields are stored before the file-name check, so a CannotOpenCameraFile result
    // still leaves the site's place, code and name in the record.
    site.camera = row.camera;
    site.latitude = Radians(row.latitude);
    site.longitude = Radians(row.longitude);
    site.height = row.height;
    site.siteCode = row.code;
    site.stationName = Bounded(row.station, kMaxStationName);
    if (!IsBareFileName(row.parameterFile)) {
        *message = Format(" ERROR: the camera file %s of camera %d in %s must be a file name in that folder\n"
                          " Cannot open the camera file %s for reading ",
                          row.parameterFile.c_str(), row.camera, sitesPath.c_str(), row.parameterFile.c_str());
        return SiteStatus::CannotOpenCameraFile;
    }
    // The parameter file is looked for in the sites file's own folder, under the bare name from
    // the row.
    std::string parameterPath = folder;
    AppendBackslash(parameterPath);
    return ReadCameraParameters(parameterPath + row.parameterFile, site, message);
}

// Ends the program on a site that cannot be read, with the code and pause of its cause: an
// unreadable or refused file 1 (after 10 s for the sites file, 5 s for a camera file), a camera
// not listed 2 (after 15 s).
[[noreturn]] void EndOnSite(SiteStatus status, const std::string& message) {
    switch (status) {
        case SiteStatus::NotListed: os::FatalExit(message, 2, 15.0);
        case SiteStatus::CannotOpenCameraFile:
        case SiteStatus::CameraFileRefused: os::FatalExit(message, 1, 5.0);
        default: os::FatalExit(message, 1, 10.0);
    }
}

// Calls `found` with every camera row of the sites file in order, until it returns false.
// CannotOpenSites with the message when the file does not open.
template <typename Found>
SiteStatus ScanSiteRows(const std::string& sitesPath, std::string* message, Found found) {
    // The whole sites file is read into rows before any row is offered to found.
    std::vector<CameraSiteRow> rows;
    if (!ReadCameraSiteRows(sitesPath, rows)) {
        *message = Format(" Cannot open the %s file for reading ", sitesPath.c_str());
        return SiteStatus::CannotOpenSites;
    }
    for (const CameraSiteRow& row : rows) {
        if (!found(row)) break;
    }
    return SiteStatus::Ok;
}

}  // namespace

bool ReadCameraSiteRows(const std::string& sitesPath, std::vector<CameraSiteRow>& rows) {
    rows.clear();
    common::text::TextLineReader in;
    if (!in.Open(sitesPath)) return false;
    std::string line;
    // Skips the two header lines; a shorter file simply yields no rows.
    for (int k = 0; k < 2 && in.ReadLine(line); ++k) {
    }
    while (in.ReadLine(line)) {
        if (common::text::TrimRight(line).empty()) continue;
        CameraSiteRow row;
        // The line number is taken before scanning, so it is the sites-file line that refusal
        // messages quote.
        row.line = in.LineNumber();
        if (!ScanSiteRow(line, row)) {
            common::text::ReportWarning(Format("line %lld of %s is not a camera row: \"%.60s\"",
                                               static_cast<long long>(in.LineNumber()), sitesPath.c_str(),
                                               line.c_str()));
            // The first line that is not a camera row ends the reading. Rows after it are dropped,
            // yet true is still returned.
            break;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

SiteStatus TryReadSiteFile4Camera(int32_t camera, const std::string& sitesPath, CameraSiteRecord& site,
                                  std::string* message) {
    // Resets the record, so no value from an earlier camera survives in it.
    site = CameraSiteRecord{};
    SiteStatus status = SiteStatus::NotListed;
    const SiteStatus opened = ScanSiteRows(sitesPath, message, [&](const CameraSiteRow& row) {
        // Only the first row of the camera is used; returning false stops the scan, so later rows
        // for the same camera are never looked at.
        if (row.camera != camera) return true;
        status = FillSite(row, sitesPath, site, message);
        return false;
    });
    if (opened != SiteStatus::Ok) return opened;
    // status is still NotListed only when no row matched, and only then is this message written.
    if (status == SiteStatus::NotListed)
        *message = Format(" Cannot find camera %d in the %s file", camera, sitesPath.c_str());
    return status;
}

void ReadSiteFile4Camera(int32_t camera, const std::string& sitesPath, CameraSiteRecord& site) {
    std::string message;
    const SiteStatus status = TryReadSiteFile4Camera(camera, sitesPath, site, &message);
    if (status != SiteStatus::Ok) EndOnSite(status, message);
}

std::vector<CameraSiteRecord> ReadSiteFileAllCameras(const std::string& sitesPath) {
    std::vector<CameraSiteRecord> sites;
    std::string message;
    SiteStatus status = SiteStatus::Ok;
    const SiteStatus opened = ScanSiteRows(sitesPath, &message, [&](const CameraSiteRow& row) {
        // A later row repeating a known camera is passed over. The search is linear over the
        // cameras already kept.
        for (const CameraSiteRecord& known : sites) {
            if (known.camera == row.camera) return true;  // the first row of a camera counts
        }
        // The record is added before it is filled. When FillSite fails, returning false stops the
        // scan and the program then ends below.
        sites.emplace_back();
        status = FillSite(row, sitesPath, sites.back(), &message);
        return status == SiteStatus::Ok;
    });
    // A sites file that cannot be opened is reported before any row failure; a file with no rows
    // returns an empty list.
    if (opened != SiteStatus::Ok) EndOnSite(opened, message);
    if (status != SiteStatus::Ok) EndOnSite(status, message);
    return sites;
}

}  // namespace common::station
