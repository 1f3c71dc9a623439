/*
 * Gives spotter three steps on a detection file that already exists. OpenDetectFile checks the
 * first line and takes the FF and CAL folders from the next five lines. CalNameFor picks a
 * calibration file name for a block from the CAL folder. AppendTracks turns each track into one
 * record for the common detection-file writer. The DetectFile filled by OpenDetectFile is what the
 * other calls take, so it comes first. AppendMalformedRecord skips the writer and appends raw text
 * built by RecordHead and AppendText.
 */
#include "tests/standins/spotter/detect_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/detections/ftp_detectinfo.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::FTPMaxSegments;
using common::detections::FTPMeteorRecord;
using common::detections::OpenFTPMeteorFile;
using common::detections::WriteFTPMeteorRecord;

namespace spotter {
namespace {

// Only trailing CR, LF and spaces are removed; leading blanks stay, so an indented folder line
// would not match the prefixes it is tested against.
std::string Strip(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Binary append keeps CR LF endings as given and never truncates the file; a failed open, write or
// flush all give the same message.
bool AppendText(const std::string& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out || !(out << text) || !out.flush()) {
        if (error) *error = " Cannot write FTP log file " + path;
        return false;
    }
    return true;
}

// The separator is 55 dashes. The FF name is left-justified to at least 38 columns and the CAL
// name to at least 27; longer names are written whole. Each line ends in CR LF.
std::string RecordHead(const std::string& ffName, const std::string& calName) {
    char line[320];
    std::string s(55, '-');
    s += "\r\n";
    std::snprintf(line, sizeof line, "%-38s\r\n%-27s\r\n", ffName.c_str(), calName.c_str());
    return s + line;
}

}  // namespace

// Only the first line decides whether the file is a detection file; an empty or unreadable file
// gets the open message instead.
bool OpenDetectFile(const std::string& path, DetectFile& file, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        if (error) *error = " Cannot open FTP log file " + path + " for read/write ";
        return false;
    }
    if (line.rfind("Meteor Count = ", 0) != 0) {
        if (error) *error = path + " is not a detection file (its first line is not \"Meteor Count = \")";
        return false;
    }
    // Folders from an earlier use of the same DetectFile are cleared. A file without folder lines
    // therefore leaves them empty, and CalNameFor then answers "Uncalibrated".
    file = DetectFile{path, "", ""};
    // i is the file's line number, 2 to 6. Both prefixes are 13 characters long, so substr(13)
    // keeps just the folder path, including a trailing '/' if the file has one.
    for (int i = 2; i <= 6 && std::getline(in, line); ++i) {
        line = Strip(line);
        if (line.rfind("FF  folder = ", 0) == 0) file.ffFolder = line.substr(13);
        if (line.rfind("CAL folder = ", 0) == 0) file.calFolder = line.substr(13);
    }
    return true;
}

std::string CalNameFor(const DetectFile& file, const FFBlock& block) {
    char prefix[16], latest[40];
    // The 41-character name has its time at offset 10, after "FF_cccccc_", and the 37-character
    // form has it at offset 6. latest is then 11 + 19 + 4 = 34 characters, the only length
    // accepted below.
    std::snprintf(prefix, sizeof prefix, "CAL_%06d_", block.camera);
    // "CAL_cccccc_" + the FF name's "YYYYMMDD_hhmmss_mmm" compares as a time.
    std::snprintf(latest, sizeof latest, "%s%s.txt", prefix,
                  block.name.size() == 41 ? block.name.substr(10, 19).c_str() : block.name.substr(6, 19).c_str());
    // best keeps the greatest name seen that is not after latest. All fields are fixed-width
    // digits, so string order is time order: a file stamped later than the block fails n <=
    // latest, an equal stamp passes, and of two earlier files the later stamp wins.
    std::string best;
    std::error_code ec;
    if (!file.calFolder.empty()) {
        // A missing or unreadable folder sets ec and yields no entries instead of throwing, which
        // also ends in "Uncalibrated".
        for (const auto& e : std::filesystem::directory_iterator(file.calFolder, ec)) {
            std::string n = e.path().filename().string();
            if (n.size() == 34 && n.rfind(prefix, 0) == 0 && n <= latest && n > best) best = n;
        }
    }
    return best.empty() ? "Uncalibrated" : best;
}

bool AppendTracks(const DetectFile& file, const FFBlock& block, const std::string& calName,
                  const std::vector<SpotterTrack>& tracks, std::string* error) {
    // With no tracks the file is never opened, so nothing at all is written.
    if (tracks.empty()) return true;
    // Opening without folders appends; the count read is written back unchanged at the close,
    // since the count line belongs to the file's owner.
    int32_t count = OpenFTPMeteorFile(file.path, "", "");
    // One record is reused for every track and reset at the top of each pass, so arrays and fields
    // from the previous track never carry into the next.
    auto record = std::make_unique<FTPMeteorRecord>();
    bool ok = true;
    for (const auto& t : tracks) {
        *record = FTPMeteorRecord{};
        record->ffName = block.name;
        record->calName = calName;
        record->camera = t.camera;
        record->meteorNumber = t.meteorNumber;
        // A track with more segments than FTPMaxSegments keeps only its first FTPMaxSegments; the
        // copy loop below uses exactly that count.
        record->segments = static_cast<int32_t>(std::min<size_t>(t.segments.size(), FTPMaxSegments));
        record->frameRate = t.frameRate;
        record->hnr = t.hnr;
        record->mle = t.mle;
        record->bin = t.bin;
        record->pixelsPerFrame = t.pixelsPerFrame;
        record->rho = t.rho;
        record->phi = t.phi;
        for (int32_t k = 0; k < record->segments; ++k) {
            record->frame[k] = t.segments[k].frame;
            record->column[k] = t.segments[k].col;
            record->row[k] = t.segments[k].row;
            record->intensity[k] = t.segments[k].intensity;
        }
        // The first failed write ends the loop with its reason in *error, and the file is still
        // closed below.
        if (!WriteFTPMeteorRecord(*record, error)) {
            ok = false;
            break;
        }
    }
    // The close reason goes to its own string so it never overwrites a write error; it is reported
    // only when every write succeeded.
    std::string closeError;
    if (!CloseFTPMeteorFile(count, &closeError) && ok) {
        if (error) *error = closeError;
        ok = false;
    }
    return ok;
}

// The record has the usual head lines, then a line the summary format cannot read and one junk
// segment line. It is appended without touching the count line.
bool AppendMalformedRecord(const DetectFile& file, const FFBlock& block, std::string* error) {
    std::string text = RecordHead(block.name, "Uncalibrated");
    text += "this is not a summary line\r\n";
    text += "0001.0 garbage\r\n";
    return AppendText(file.path, text, error);
}

}  // namespace spotter
