// CameraSites.txt and the camera parameter files it names.
#include <cmath>
#include <cstdio>

#include "common/station/camera_sites.h"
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

constexpr size_t kMaxStationName = 255;
constexpr size_t kMaxDescription = 127;

double Radians(double degrees) { return degrees * SitePi / 180.0; }

std::string Bounded(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

// One site row: "%d %lf %lf %lf %s %3s %[^\n]". False when it does not scan.
bool ScanSiteRow(const std::string& line, CameraSiteRow& row) {
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%d %lf %lf %lf %n", &row.camera, &row.latitude, &row.longitude,
                    &row.height, &consumed) < 4 || consumed == 0) {
        return false;
    }
    std::string rest = line.substr(static_cast<size_t>(consumed));
    size_t end = rest.find_first_of(" \t");
    row.parameterFile = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : common::text::TrimLeft(rest.substr(end));
    // The site code is at most three characters; what follows is the station name.
    size_t codeLength = 0;
    while (codeLength < 3 && codeLength < rest.size() && rest[codeLength] != ' ' &&
           rest[codeLength] != '\t') {
        ++codeLength;
    }
    row.code = rest.substr(0, codeLength);
    row.station = common::text::TrimRight(common::text::TrimLeft(rest.substr(codeLength)));
    return !row.parameterFile.empty() && !row.code.empty();
}

void ReadCameraParameters(const std::string& path, CameraSiteRecord& site) {
    common::text::TextLineReader in;
    if (!in.Open(path)) {
        os::FatalExit(Format(" Cannot open the camera file %s for reading ", path.c_str()), 1, 5.0);
    }
    std::string line;
    int k = 0;
    auto next = [&](const char* what) {
        ++k;
        if (common::text::ReadLabelledLine(in, line)) return true;
        common::text::ReportWarning(Format("%s ends before its %s (value %d of 13)", path.c_str(), what, k));
        return false;
    };
    if (!next("camera description")) return;
    site.cameraDescription = Bounded(common::text::LabelledText(line), kMaxDescription);
    if (!next("lens description")) return;
    site.lensDescription = Bounded(common::text::LabelledText(line), kMaxDescription);

    struct Number {
        const char* what;
        double* field;
    };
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
        if (!common::text::LabelledDouble(line, *number.field)) {
            common::text::ReportWarning(Format("the %s on line %lld of %s does not scan: \"%.60s\"",
                                               number.what, static_cast<long long>(in.LineNumber()),
                                               path.c_str(), line.c_str()));
        }
    }

    double sum = site.spectralB + site.spectralV + site.spectralR + site.spectralI;
    if (sum == 0.0 || !std::isfinite(sum)) {
        common::text::ReportWarning(Format("the spectral responses in %s do not add up to a usable sum, "
                                           "kept as read", path.c_str()));
        return;
    }
    site.spectralB /= sum;
    site.spectralV /= sum;
    site.spectralR /= sum;
    site.spectralI /= sum;
}

}  // namespace

namespace {

// The record of a found row, its camera parameter file read (fatal as the readers say).
void FillSite(const CameraSiteRow& row, const std::string& sitesPath, CameraSiteRecord& site) {
    std::string folder, name;
    SplitPathName(sitesPath, folder, name);
    site.camera = row.camera;
    site.latitude = Radians(row.latitude);
    site.longitude = Radians(row.longitude);
    site.height = row.height;
    site.siteCode = row.code;
    site.stationName = Bounded(row.station, kMaxStationName);
    if (!IsBareFileName(row.parameterFile)) {
        os::ConsoleWrite(Format(" ERROR: the camera file %s of camera %d in %s must be a file name in that folder\n",
                                row.parameterFile.c_str(), row.camera, sitesPath.c_str()));
        os::FatalExit(Format(" Cannot open the camera file %s for reading ",
                             row.parameterFile.c_str()),
                      1, 5.0);
    }
    std::string parameterPath = folder;
    AppendBackslash(parameterPath);
    ReadCameraParameters(parameterPath + row.parameterFile, site);
}

// Calls `found` with every camera row of the sites file in order, until it returns false. The
// file not opening is fatal (exit code 1).
template <typename Found>
void ScanSiteRows(const std::string& sitesPath, Found found) {
    std::vector<CameraSiteRow> rows;
    if (!ReadCameraSiteRows(sitesPath, rows)) {
        os::FatalExit(Format(" Cannot open the %s file for reading ", sitesPath.c_str()), 1, 10.0);
    }
    for (const CameraSiteRow& row : rows) {
        if (!found(row)) return;
    }
}

}  // namespace

bool ReadCameraSiteRows(const std::string& sitesPath, std::vector<CameraSiteRow>& rows) {
    rows.clear();
    common::text::TextLineReader in;
    if (!in.Open(sitesPath)) return false;
    std::string line;
    for (int k = 0; k < 2 && in.ReadLine(line); ++k) {
    }
    while (in.ReadLine(line)) {
        if (common::text::TrimRight(line).empty()) continue;
        CameraSiteRow row;
        if (!ScanSiteRow(line, row)) {
            common::text::ReportWarning(Format("line %lld of %s is not a camera row: \"%.60s\"",
                                               static_cast<long long>(in.LineNumber()), sitesPath.c_str(),
                                               line.c_str()));
            break;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

void ReadSiteFile4Camera(int32_t camera, const std::string& sitesPath, CameraSiteRecord& site) {
    site = CameraSiteRecord{};
    bool listed = false;
    ScanSiteRows(sitesPath, [&](const CameraSiteRow& row) {
        if (row.camera != camera) return true;
        FillSite(row, sitesPath, site);
        listed = true;
        return false;
    });
    if (!listed) os::FatalExit(Format(" Cannot find camera %d in the %s file", camera, sitesPath.c_str()), 2, 15.0);
}

std::vector<CameraSiteRecord> ReadSiteFileAllCameras(const std::string& sitesPath) {
    std::vector<CameraSiteRecord> sites;
    ScanSiteRows(sitesPath, [&](const CameraSiteRow& row) {
        for (const CameraSiteRecord& known : sites) {
            if (known.camera == row.camera) return true;  // the first row of a camera counts
        }
        sites.emplace_back();
        FillSite(row, sitesPath, sites.back());
        return true;
    });
    return sites;
}

}  // namespace common::station
