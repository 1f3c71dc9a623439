// Reading FTPdetectinfo files, whole or track by track.
//
// The files come from the outside detector and may be damaged: cut short by a crash, with
// more segments than a record holds, with lines that do not scan. The reader goes line by
// line in the order of the format and repairs what it can without inventing data:
// - each track starts from an empty record, so a line that does not scan leaves zeros, never
//   the previous track's values;
// - segments past FTPMaxSegments are read and dropped, so the next track stays aligned;
// - a separator line where a segment line was due ends the track early and starts the next;
// - the end of the data ends the reading, whatever the count line says;
// - blank lines between segment lines are skipped, never counted as segments;
// - a segment whose frame is not a finite number within the int range is left out.
// Every repair is printed and kept in info.warnings.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/detections/ftp_detectinfo.h"
#include "common/detections/meteor_count_line.h"
#include "common/ff/ff_names.h"
#include "common/numeric/heap_sort.h"
#include "common/astro/time_coords.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::ff::ParseFFName;
using common::text::Format;

namespace common::detections {

namespace {

constexpr size_t kMaxNameLength = 255;
constexpr int kHeaderLines = 11;

void Warn(FTPMeteorFileInfo& info, const std::string& text) {
    os::ConsoleWrite(Format(" WARNING: %s\n", text.c_str()));
    info.warnings.push_back(text);
}

bool IsSeparator(const std::string& line) {
    std::string text = common::text::TrimRight(line);
    return !text.empty() && text.find_first_not_of('-') == std::string::npos;
}

void ResetInfo(FTPMeteorFileInfo& info) {
    info.reader.Close();
    info.ffFolder.clear();
    info.calFolder.clear();
    info.version = 0.0;
    info.meteorCount = 0;
    info.tracksRead = 0;
    info.tracksSeen = 0;
    info.index.clear();
    info.julianDates.clear();
    info.warnings.clear();
    info.record = FTPMeteorRecord{};
}

void OpenForReading(const std::string& path, FTPMeteorFileInfo& info, double pauseSeconds) {
    ResetInfo(info);
    if (!info.reader.Open(path)) {
        os::FatalExit(Format(" Cannot open FTP detection log file %s for reading ", path.c_str()), 1,
                      pauseSeconds);
    }
}

// Header lines 1 to 6: count, rule, version, rule, FF folder, CAL folder. False when the file
// ends before them.
bool ReadHeaderStart(FTPMeteorFileInfo& info) {
    const std::string& path = info.reader.Path();
    std::string line;
    for (int k = 1; k <= 6; ++k) {
        if (!info.reader.ReadLine(line)) {
            Warn(info, Format("the header of %s ends after %d of its %d lines", path.c_str(), k - 1,
                              kHeaderLines));
            return false;
        }
        switch (k) {
            case 1:
                info.meteorCount = ParseMeteorCount(line).value_or(-1);
                if (info.meteorCount < 0) {
                    info.meteorCount = 0;
                    Warn(info, Format("no Meteor Count line in %s, taking the count as 0", path.c_str()));
                }
                break;
            case 3:
                std::sscanf(line.c_str(), "Processed with FTP%lf", &info.version);
                break;
            case 5:
                info.ffFolder = common::text::PortablePath(common::text::LabelledText(line));
                break;
            case 6:
                info.calFolder = common::text::PortablePath(common::text::LabelledText(line));
                break;
            default:
                break;
        }
    }
    return true;
}

bool SkipHeaderEnd(FTPMeteorFileInfo& info) {
    std::string line;
    for (int k = 7; k <= kHeaderLines; ++k) {
        if (!info.reader.ReadLine(line)) {
            Warn(info, Format("the header of %s ends after %d of its %d lines",
                              info.reader.Path().c_str(), k - 1, kHeaderLines));
            return false;
        }
    }
    return true;
}

std::string BoundedName(FTPMeteorFileInfo& info, const std::string& line, const char* what) {
    std::string name = common::text::TrimRight(line);
    if (name.size() > kMaxNameLength) {
        Warn(info, Format("%s name on line %lld of %s is longer than %zu characters, cut", what,
                          static_cast<long long>(info.reader.LineNumber()),
                          info.reader.Path().c_str(), kMaxNameLength));
        name.resize(kMaxNameLength);
    }
    return name;
}

// Camera and UT start from the FF name the line holds (the 41-character form, or the older one
// with a three-digit camera).
bool ParseFFName(const std::string& name, FTPMeteorRecord& r) {
    const std::optional<common::ff::FFNameFields> f = common::ff::FindFFName(name);
    if (!f) return false;
    r.camera = f->camera;
    SetRecordTime(r, *f);
    return true;
}

// Reads the next track into info.record and returns its Julian date through *julianDate.
// False at the end of the data (nothing of a track left to read).
bool ReadTrack(FTPMeteorFileInfo& info, double* julianDate) {
    common::text::TextLineReader& in = info.reader;
    const char* path = in.Path().c_str();
    FTPMeteorRecord& r = info.record;
    r = FTPMeteorRecord{};
    const int32_t trackNumber = info.tracksSeen + 1;

    // The separator; blank lines at the end of a file are no track.
    std::string line;
    do {
        if (!in.ReadLine(line)) return false;
    } while (common::text::TrimRight(line).empty());
    if (!IsSeparator(line)) {
        Warn(info, Format("line %lld of %s should separate track %d but reads \"%.40s\"",
                          static_cast<long long>(in.LineNumber()), path, trackNumber, line.c_str()));
    }

    auto cutShort = [&](const char* what) {
        Warn(info, Format("%s ends inside track %d, before its %s", path, trackNumber, what));
        r = FTPMeteorRecord{};
        return false;
    };
    if (!in.ReadLine(line)) return cutShort("FF name");
    r.ffName = BoundedName(info, line, "FF");
    if (!ParseFFName(r.ffName, r)) {
        Warn(info, Format("FF name \"%s\" of track %d in %s does not give a camera and time",
                          r.ffName.c_str(), trackNumber, path));
    }
    if (!in.ReadLine(line)) return cutShort("CAL name");
    r.calName = BoundedName(info, line, "CAL");
    if (!in.ReadLine(line)) return cutShort("summary line");
    ++info.tracksSeen;

    // The summary's camera is dropped: the FF name's camera counts.
    int32_t summaryCamera = 0, declared = -1;
    int scanned = std::sscanf(line.c_str(), "%d %d %d %lf %lf %lf %lf %lf %lf %lf", &summaryCamera,
                              &r.meteorNumber, &declared, &r.frameRate, &r.hnr, &r.mle, &r.bin,
                              &r.pixelsPerFrame, &r.rho, &r.phi);
    if (scanned != 10) {
        Warn(info, Format("summary line of track %d in %s gives %d of its 10 values",
                          trackNumber, path, scanned < 0 ? 0 : scanned));
    }
    const bool countKnown = scanned >= 3 && declared >= 0;
    if (r.frameRate == 0.0) r.frameRate = FTPDefaultFrameRate;

    int32_t consumed = 0, stored = 0, unreadable = 0;
    while (!countKnown || consumed < declared) {
        if (!in.ReadLine(line)) {
            if (countKnown) {
                Warn(info, Format("%s ends inside track %d after %d of its %d segment lines", path,
                                  trackNumber, consumed, declared));
            }
            break;
        }
        if (IsSeparator(line)) {  // the next track starts early
            in.PutBack(line);
            if (countKnown) {
                Warn(info, Format("track %d in %s has %d of its %d segment lines", trackNumber, path,
                                  consumed, declared));
            }
            break;
        }
        if (common::text::TrimRight(line).empty()) continue;  // blank lines are no segment
        ++consumed;
        double f = 0, col = 0, row = 0, ra = 0, dec = 0, az = 0, el = 0;
        int32_t intensity = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %d", &f, &col, &row, &ra, &dec,
                        &az, &el, &intensity) != 8) {
            ++unreadable;
            Warn(info, Format("segment line %lld of %s does not scan, left out of track %d",
                              static_cast<long long>(in.LineNumber()), path, trackNumber));
            continue;
        }
        if (!FTPSegmentFrameValid(f)) {
            ++unreadable;
            Warn(info, Format("segment line %lld of %s has frame %.40s, not a frame number; left out "
                              "of track %d",
                              static_cast<long long>(in.LineNumber()), path, line.c_str(), trackNumber));
            continue;
        }
        if (stored == FTPMaxSegments) continue;  // read and dropped
        r.frame[stored] = f;
        r.column[stored] = col;
        r.row[stored] = row;
        r.ra[stored] = ra;
        r.dec[stored] = dec;
        r.azimuth[stored] = az;
        r.elevation[stored] = el;
        r.intensity[stored] = intensity;
        ++stored;
    }
    if (consumed - unreadable > FTPMaxSegments) {
        Warn(info, Format("track %d in %s has %d segments, keeping the first %d", trackNumber, path,
                          consumed - unreadable, FTPMaxSegments));
    }
    r.segments = stored;

    // Peak: the first segment with the largest intensity above 0.
    int32_t largest = 0;
    for (int32_t k = 0; k < stored; ++k) {
        if (r.intensity[k] > largest) {
            largest = r.intensity[k];
            r.peakFrame = static_cast<int32_t>(r.frame[k]);
        }
    }
    *julianDate = JulianDateTime(r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond) +
                  r.peakFrame / r.frameRate / 86400.0;
    return true;
}

}  // namespace

void SetRecordTime(FTPMeteorRecord& r, const common::ff::FFNameFields& name) {
    r.year = name.year;
    r.month = name.month;
    r.day = name.day;
    r.hour = name.hour;
    r.minute = name.minute;
    r.second = name.second;
    r.millisecond = name.millisecond;
}

bool FTPSegmentFrameValid(double frame) {
    return std::isfinite(frame) && frame >= static_cast<double>(INT32_MIN) &&
           frame <= static_cast<double>(INT32_MAX);
}

bool ReadFTPMeteorHeader(const std::string& path, FTPMeteorFileInfo& info) {
    OpenForReading(path, info, 10.0);
    if (!ReadHeaderStart(info)) return false;
    os::ConsoleWrite(" Reading single tracks from the FTPdetectinfo file\n");
    info.julianDates.assign(1, 0.0);
    info.index.assign(1, 0);
    return SkipHeaderEnd(info);
}

bool ReadFTPMeteorTrack(FTPMeteorFileInfo& info) {
    double julianDate = 0.0;
    if (!ReadTrack(info, &julianDate)) {
        if (info.tracksSeen < info.meteorCount) {
            Warn(info, Format("%s holds %d tracks, not the %d of its Meteor Count",
                              info.reader.Path().c_str(), info.tracksSeen, info.meteorCount));
        }
        return false;
    }
    info.julianDates.assign(1, julianDate);
    return true;
}

int32_t ReadFTPMeteorFile(const std::string& path, FTPMeteorFileInfo& info,
                          UniqueCameraList& cameraList) {
    cameraList = UniqueCameraList{};
    OpenForReading(path, info, 15.0);
    bool headerRead = ReadHeaderStart(info);
    if (info.meteorCount == 0 || !headerRead) {
        info.reader.Close();
        return 0;
    }
    os::ConsoleWrite(Format(" Reading %d tracks from the FTPdetectinfo file\n", info.meteorCount));
    if (SkipHeaderEnd(info)) {
        bool cameraListFull = false;
        double julianDate = 0.0;
        while (info.tracksRead < info.meteorCount && ReadTrack(info, &julianDate)) {
            ++info.tracksRead;
            info.julianDates.push_back(julianDate);
            int32_t camera = info.record.camera;
            bool listed = false;
            for (int32_t known : cameraList.cameras) listed = listed || known == camera;
            if (listed) continue;
            if (cameraList.count < FTPMaxUniqueCameras) {
                cameraList.cameras.push_back(camera);
                cameraList.count = static_cast<int32_t>(cameraList.cameras.size());
            } else if (!cameraListFull) {
                cameraListFull = true;
                Warn(info, Format("%s names more than %d cameras, later ones are not listed",
                                  path.c_str(), FTPMaxUniqueCameras));
            }
        }
    }
    info.reader.Close();
    if (info.tracksRead < info.meteorCount) {
        Warn(info, Format("%s holds %d tracks, not the %d of its Meteor Count", path.c_str(),
                          info.tracksRead, info.meteorCount));
    }
    for (int32_t camera : cameraList.cameras) os::ConsoleWrite(Format("Unique camera %d\n", camera));
    if (info.tracksRead > 0) {
        info.index.assign(static_cast<size_t>(info.tracksRead), 0);
        common::numeric::HeapSortIndex(info.tracksRead, info.index.data(), info.julianDates.data());
    }
    return info.tracksRead;
}

}  // namespace common::detections
