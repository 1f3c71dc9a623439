/*
 * Reads a detection file for review. Open reads the header into info_, normalises the FF and CAL
 * folders, and resets the count read_. Each Next then reads one track into info_.record, copies it
 * out, trims its names, fills in the default frame rate and computes its Julian date. read_ caps
 * Next at the header's meteor count. Open must succeed before Next is used.
 */
#include "lib/confirmation/night_file.h"

#include <cstdio>

#include "common/ff/ff_file.h"
#include "common/text/path_utils.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::detections::FTPDefaultFrameRate;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::text::AppendBackslash;
using common::text::IsBareFileName;

namespace confirmation {

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    // Keeps the text from the first to the last non-blank character; a string of only blanks has
    // already returned "".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string CleanFolder(const std::string& folder) {
    std::string f = Trimmed(folder);
    for (char& c : f)
        if (c == '\\') c = '/';
    AppendBackslash(f);
    return f;
}

bool NightFile::Open(const std::string& path) {
    if (!common::text::TextFileReadable(path)) return false;
    ReadFTPMeteorHeader(path, info_);
    ffFolder_ = CleanFolder(info_.ffFolder);
    calFolder_ = CleanFolder(info_.calFolder);
    // Reset, so that opening another file counts its tracks from zero.
    read_ = 0;
    return true;
}

bool NightFile::Next(FTPMeteorRecord& track, double& julianDate) {
    if (read_ >= info_.meteorCount) return false;
    if (!ReadFTPMeteorTrack(info_)) {
        os::ConsoleWrite(
            common::text::Format(" WARNING: the FTPdetectinfo file ends after %d of %d tracks\n", read_, info_.meteorCount));
        // Set to the count, so that later calls return false at once instead of reading again.
        read_ = info_.meteorCount;
        return false;
    }
    ++read_;
    track = info_.record;
    track.ffName = Trimmed(track.ffName);
    track.calName = Trimmed(track.calName);
    // A frame rate of 0 is replaced by FTPDefaultFrameRate.
    if (track.frameRate == 0.0) track.frameRate = FTPDefaultFrameRate;
    // The date comes only from the record's calendar and clock fields.
    julianDate = JulianDateTime(track.year, track.month, track.day, track.hour, track.minute,
                                track.second, track.millisecond);
    return true;
}

bool NightFile::BareFFName(const std::string& name) {
    return common::ff::ParseFFName(name, true).has_value();
}

bool NightFile::BareName(const std::string& name) { return IsBareFileName(name); }

}  // namespace confirmation
