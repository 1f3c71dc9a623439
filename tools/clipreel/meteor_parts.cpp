/*
 * Reads an FTPdetectinfo file into the per-track records clipreel needs, and lists the cameras
 * that get movies. ReadFTPMeteorPart reads the header and then at most meteorCount tracks, keeps
 * those with at least one measured segment, and fills order with the kept tracks' indices sorted
 * by their Julian dates. UniqueCameras then picks, in file order and up to a limit, the cameras
 * RunClipreel makes movies for.
 */
#include "tools/clipreel/meteor_parts.h"

#include <algorithm>
#include <cstdio>

#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/numeric/heap_sort.h"
#include "common/text/path_utils.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::detections::FTPDefaultFrameRate;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::text::AppendBackslash;

namespace clipreel {
namespace {

std::string Trimmed(const std::string& text) { return common::text::TrimRight(common::text::TrimLeft(text)); }

// Header folders are trimmed and made portable, and they get a trailing separator so an FF name
// can be appended directly.
std::string Folder(const std::string& text) {
    std::string folder = common::text::PortablePath(Trimmed(text));
    AppendBackslash(folder);
    return folder;
}

}  // namespace

void ReadFTPMeteorPart(const std::string& path, FTPMeteorPartInfo& info) {
    // An unreadable path, a folder included, ends the program with exit code 1 after the 10 s
    // pause.
    if (!common::text::TextFileReadable(path)) {
        os::FatalExit(common::text::Format(" Cannot open FTP detection log file %s for reading \n", path.c_str()), 1,
                      10.0);
    }
    FTPMeteorFileInfo file;
    ReadFTPMeteorHeader(path, file);
    info = FTPMeteorPartInfo{};
    info.meteorCount = file.meteorCount;
    info.version = file.version;
    info.ffFolder = Folder(file.ffFolder);
    info.calFolder = Folder(file.calFolder);
    os::ConsoleWrite(
        common::text::Format(" Reading %li tracks from the FTPdetectinfo file\n", static_cast<long>(info.meteorCount)));

    std::vector<double> keys;
    // The loop also stops when a track cannot be read, so a file holding fewer tracks than its
    // header count still loads what it has.
    for (int32_t k = 0; k < info.meteorCount && ReadFTPMeteorTrack(file); ++k) {
        const FTPMeteorRecord& r = file.record;
        if (r.segments < 1) continue;  // nothing measured: no frames to show
        MeteorPart part;
        part.ffName = Trimmed(r.ffName);
        part.camera = r.camera;
        const std::optional<common::ff::FFNameFields> fields = common::ff::ParseFFName(part.ffName, true);
        // A name that does not parse leaves firstFrame at 0; AddTrack later passes over such a
        // track with a message.
        part.firstFrame = fields ? fields->firstFrame : 0;
        part.frameRate = r.frameRate > 0.0 ? r.frameRate : FTPDefaultFrameRate;
        part.firstSegmentFrame = r.frame[0];
        part.lastSegmentFrame = r.frame[r.segments - 1];
        // The date is that of the first measured frame. At 25 fps a first segment of 30.2 adds
        // 1.208 s to the record's time.
        part.julianDate = JulianDateTime(r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond) +
                          part.firstSegmentFrame / part.frameRate / 86400.0;
        info.tracks.push_back(part);
        keys.push_back(part.julianDate);
    }
    // The order starts as the identity 0..n-1, and HeapSortIndex rearranges it by the keys, which
    // are the tracks' dates.
    info.order.assign(keys.size(), 0);
    for (size_t k = 0; k < keys.size(); ++k) info.order[k] = static_cast<int>(k);
    common::numeric::HeapSortIndex(static_cast<int>(keys.size()), info.order.data(), keys.data());
}

std::vector<int32_t> UniqueCameras(const FTPMeteorPartInfo& info, size_t limit) {
    std::vector<int32_t> cameras;
    std::vector<int32_t> passedOver;
    for (const MeteorPart& part : info.tracks) {
        if (std::find(cameras.begin(), cameras.end(), part.camera) != cameras.end()) continue;
        if (cameras.size() < limit) {
            cameras.push_back(part.camera);
        } else if (std::find(passedOver.begin(), passedOver.end(), part.camera) == passedOver.end()) {
            passedOver.push_back(part.camera);
            os::ConsoleWrite(common::text::Format(" More than %zu cameras: camera %06d gets no movie\n", limit, part.camera));
        }
    }
    return cameras;
}

}  // namespace clipreel
