#include "common/detections/subset_merge.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <queue>
#include <set>

#include "common/astro/calendar_date.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/station/capture_exit_codes.h"
#include "common/text/format.h"
#include "common/text/text_lines.h"
#include "base/files.h"

using common::ff::FFNameFields;
using common::ff::ParseFFName;
using common::station::kExitMergeOpen;
using common::station::kExitMergeWrite;
using common::text::Format;
using common::text::TrimRight;

namespace common::detections {

namespace {

bool IsSeparator(const std::string& line) {
    std::string t = TrimRight(line);
    if (t.size() < 10) return false;
    for (char c : t)
        if (c != '-') return false;
    return true;
}

int64_t NameMilliseconds(const FFNameFields& f) {
    int64_t days = common::astro::DaysFromCivil(f.year, f.month, f.day);
    return ((days * 24 + f.hour) * 60 + f.minute) * 60000LL + f.second * 1000LL + f.millisecond;
}

struct Track {
    std::string ffName, calName;
    long camera = 0, meteor = 0, segments = 0;
    double fps = 0, hnr = 0, mle = 0, bin = 0, pixPerFrame = 0, rho = 0, phi = 0;
    struct Segment {
        double frame, col, row, ra, dec, az, el;
        long intensity;
    };
    std::vector<Segment> segment;
};

// One subset file read record by record. With keepOpen false the file is open only while a
// record is read: the cursor keeps its place and opens the file again for the next record, so
// that a merge of any number of files holds no more than one of them open.
class Cursor {
public:
    Cursor(std::string path, bool keepOpen, MergeReport& log)
        : path_(std::move(path)), keepOpen_(keepOpen), log_(log) {}
    bool Open() {
        in_.open(path_, std::ios::binary);
        if (!in_) return false;
        std::string line;
        // The header block: the count line and ten more.
        for (int i = 0; i < 11; ++i)
            if (!std::getline(in_, line)) {  // header only: no record
                Finish();
                return true;
            }
        ReadNext();
        Park();
        return true;
    }
    bool HasTrack() const { return has_; }
    int64_t Time() const { return time_; }
    const Track& Current() const { return track_; }
    int Skipped() const { return skipped_; }

    // Moves to the next well-formed record; malformed ones are logged and skipped.
    void Advance() {
        has_ = false;
        if (!Resume()) return;
        ReadNext();
        Park();
    }

private:
    void ReadNext() {
        has_ = false;
        std::string line;
        bool haveSeparator = false;
        while (true) {
            if (!pending_.empty()) {
                line = std::move(pending_);
                pending_.clear();
            } else if (!std::getline(in_, line)) {
                return;
            }
            if (!haveSeparator) {
                if (IsSeparator(line)) {
                    haveSeparator = true;
                    resyncing_ = false;
                } else if (!resyncing_ && !TrimRight(line).empty()) {
                    Bad("text outside a record", line);
                }
                continue;
            }
            haveSeparator = false;
            if (ReadRecord(line)) {
                has_ = true;
                return;
            }
        }
    }

    // After a record: the file is closed when it has no more, or when it is not kept open.
    void Park() {
        // A record that ends the file leaves nothing to read after it.
        if (!has_ || in_.eof()) {
            Finish();
            return;
        }
        if (keepOpen_) return;
        position_ = in_.tellg();
        in_.close();
    }
    bool Resume() {
        if (ended_) return false;
        if (in_.is_open()) return true;
        in_.open(path_, std::ios::binary);
        if (in_) in_.seekg(position_);
        if (!in_) {
            log_.ToConsoleAndLog(
                Format(" ===> %s can no longer be read: its remaining tracks are not merged\n", path_.c_str()));
            Finish();
            return false;
        }
        return true;
    }
    void Finish() {
        ended_ = true;
        in_.close();
    }

private:
    // Logs one bad record; its remaining lines are skipped silently up to the next separator.
    void Bad(const char* what, const std::string& line) {
        resyncing_ = true;
        ++skipped_;
        log_.ToConsoleAndLog(Format(" ===> Skipping malformed detection record in %s (%s): %.60s\n", path_.c_str(),
                                    what, TrimRight(line).c_str()));
    }

    // A line read where a record line was expected: a separator there starts the next record.
    bool Fail(const char* what, const std::string& line) {
        Bad(what, line);
        if (IsSeparator(line)) pending_ = line;
        return false;
    }

    bool ReadRecord(std::string line) {
        Track t;
        t.ffName = TrimRight(line);
        auto fields = ParseFFName(t.ffName);
        if (!fields) return Fail("FF name", line);
        if (!std::getline(in_, line)) return Fail("missing CAL name", t.ffName);
        t.calName = TrimRight(line);
        if (t.calName.empty() || IsSeparator(line)) return Fail("CAL name", line);
        if (!std::getline(in_, line)) return Fail("missing summary line", t.ffName);
        int n = std::sscanf(line.c_str(), "%ld %ld %ld %lf %lf %lf %lf %lf %lf %lf", &t.camera,
                            &t.meteor, &t.segments, &t.fps, &t.hnr, &t.mle, &t.bin,
                            &t.pixPerFrame, &t.rho, &t.phi);
        if (n != 10 || t.segments < 0 || t.segments > 1000000) return Fail("summary line", line);
        if (t.fps == 0.0) t.fps = 29.97;
        for (long s = 0; s < t.segments; ++s) {
            if (!std::getline(in_, line)) return Fail("missing segment line", t.ffName);
            Track::Segment g{};
            if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %ld", &g.frame, &g.col,
                            &g.row, &g.ra, &g.dec, &g.az, &g.el, &g.intensity) != 8)
                return Fail("segment line", line);
            if (!FTPSegmentFrameValid(g.frame)) {
                // Its time could not be taken: the segment is left out, the track is kept.
                log_.ToConsoleAndLog(Format(
                    " ===> Segment with frame %.30s of track %ld (%s) in %s is left out: not a frame number\n",
                    TrimRight(line).c_str(), t.meteor, t.ffName.c_str(), path_.c_str()));
                continue;
            }
            t.segment.push_back(g);
        }
        track_ = std::move(t);
        time_ = NameMilliseconds(*fields);
        return true;
    }

    std::string path_;
    bool keepOpen_;
    MergeReport& log_;
    std::ifstream in_;
    std::streampos position_ = 0;
    bool ended_ = false;
    std::string pending_;
    Track track_;
    int64_t time_ = 0;
    bool has_ = false;
    bool resyncing_ = false;
    int skipped_ = 0;
};

// The merged file's slot of the common writer (the capture program writes one file at a time).
constexpr int32_t kMergeSlot = 0;

// Past this many subset files the merge no longer keeps each open between its records: the
// open-file limit of a process is often 1,024.
constexpr size_t kMaxOpenSubsetFiles = 100;

void ToRecord(const Track& t, const FFNameFields& name, FTPMeteorRecord& r) {
    r.ffName = t.ffName;
    r.calName = t.calName;
    SetRecordTime(r, name);
    r.camera = static_cast<int32_t>(t.camera);
    r.meteorNumber = static_cast<int32_t>(t.meteor);
    r.frameRate = t.fps;
    r.hnr = t.hnr;
    r.mle = t.mle;
    r.bin = t.bin;
    r.pixelsPerFrame = t.pixPerFrame;
    r.rho = t.rho;
    r.phi = t.phi;
    r.segments = static_cast<int32_t>(std::min<size_t>(t.segment.size(), FTPMaxSegments));
    for (int32_t k = 0; k < r.segments; ++k) {
        const Track::Segment& g = t.segment[static_cast<size_t>(k)];
        r.frame[k] = g.frame;
        r.column[k] = g.col;
        r.row[k] = g.row;
        r.ra[k] = g.ra;
        r.dec[k] = g.dec;
        r.azimuth[k] = g.az;
        r.elevation[k] = g.el;
        r.intensity[k] = static_cast<int32_t>(g.intensity);
    }
}

}  // namespace

MergeResult MergeSubsetFiles(const std::vector<std::string>& subsetFiles, const std::string& mergedPath,
                             const std::string& ffFolder, const std::string& calFolder, MergeReport& log,
                             const TrackTransform& transform) {
    MergeResult result;
    const bool keepOpen = subsetFiles.size() <= kMaxOpenSubsetFiles;
    std::vector<std::unique_ptr<Cursor>> cursors;
    for (const std::string& path : subsetFiles) {
        auto cursor = std::make_unique<Cursor>(path, keepOpen, log);
        if (cursor->Open()) {
            cursors.push_back(std::move(cursor));
            continue;
        }
        log.ToConsoleAndLog(Format(" Cannot open file %s for reading \n", path.c_str()));
        log.ToConsoleAndLog(" Thus could not merge detectinfo files \n");
        log.ToConsoleAndLog(" ===> The tracks of the other detection files are merged without it\n");
        result.exitCode = kExitMergeOpen;
    }
    // The merged file takes its name only when it is whole: a reader never finds it cut short.
    const std::string temporary = MergeTemporaryPath(mergedPath);
    std::string error;
    const bool open = CreateFTPMeteorFile(kMergeSlot, temporary, ffFolder, calFolder, &error);
    bool writing = open;
    auto writeFailed = [&] {
        log.ToLog(error + "\n");  // the writer has shown it on the console
        writing = false;
    };
    if (!writing) writeFailed();
    // The cursors with a track waiting, earliest first; a tie goes to the lower slot.
    using Due = std::pair<int64_t, size_t>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    for (size_t i = 0; i < cursors.size(); ++i)
        if (cursors[i]->HasTrack()) due.emplace(cursors[i]->Time(), i);
    auto record = std::make_unique<FTPMeteorRecord>();
    std::set<std::string> listed;
    std::string last = "FF_999999_20000101_000000_000_0000000.bin";
    while (!due.empty()) {
        const size_t slot = due.top().second;
        due.pop();
        Cursor* next = cursors[slot].get();
        const Track& t = next->Current();
        *record = FTPMeteorRecord{};
        ToRecord(t, *ParseFFName(t.ffName), *record);
        const bool kept = !transform || transform(*record);
        if (kept && writing) {
            if (t.segment.size() > static_cast<size_t>(FTPMaxSegments))
                log.ToConsoleAndLog(Format(" ===> Track %ld of %s has %ld segments, the first %d are kept\n",
                                           t.meteor, t.ffName.c_str(), t.segments, FTPMaxSegments));
            if (WriteFTPMeteorRecord(kMergeSlot, *record, &error))
                ++result.tracks;
            else
                writeFailed();
        }
        const std::string& ffName = record->ffName;
        if (kept && ffName != last) {
            if (listed.insert(ffName).second) result.archiveList.push_back(ffName);
            last = ffName;
        }
        next->Advance();
        if (next->HasTrack()) due.emplace(next->Time(), slot);
    }
    for (auto& c : cursors) result.skippedRecords += c->Skipped();
    // The count line and the close are checked as well: a full disk shows up there last.
    if (open && !CloseFTPMeteorFile(kMergeSlot, result.tracks, &error) && writing) writeFailed();
    if (writing && !os::RenameFile(temporary, mergedPath, &error)) {
        log.ToLog(Format(" ===> %s cannot take its name: %s\n", temporary.c_str(), error.c_str()));
        writing = false;
    }
    if (!writing) {
        os::RemoveFile(temporary);
        log.ToConsoleAndLog(Format(" ===> The merged detection file %s could not be written\n", mergedPath.c_str()));
        log.ToConsoleAndLog(Format(" ===> Its tracks are kept in the subset files FTPdetectinfo_*_Subset.txt of %s\n",
                                   ffFolder.c_str()));
        result.exitCode = kExitMergeWrite;
        result.tracks = 0;
    }
    return result;
}

std::string MergeTemporaryPath(const std::string& mergedPath) {
    const size_t slash = mergedPath.find_last_of('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    return mergedPath.substr(0, leaf) + "." + mergedPath.substr(leaf) + ".tmp";
}

}  // namespace common::detections
