/*
 * Merges subset detection files into one detection file ordered by track time. Each subset file
 * gets a Cursor that skips the file's eleven header lines and then parses one record at a time: a
 * hyphen separator, the FF name, the CAL name, a summary line and one line per segment.
 * MergeSubsetFiles repeatedly writes the current track with the earliest FF-name time and advances
 * only that cursor, until no cursor has a track. It writes the header's meteor count as zeros
 * first and overwrites it at the end.
 */
#include "capture/merge.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "capture/ff_names.h"

namespace capture {
namespace {

// A separator is any line of ten or more hyphens after TrimRight. The 53-hyphen header lines
// qualify too, which is why Cursor::Open skips the header before searching for separators.
bool IsSeparator(const std::string& line) {
    std::string t = TrimRight(line);
    if (t.size() < 10) return false;
    for (char c : t)
        if (c != '-') return false;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counts years from March, so January and February belong to the previous year. For
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The merge's sort key is milliseconds since 1970-01-01 00:00, with no time-zone adjustment. For
// example, 1970-01-02 00:00:01.500 gives 86400000 + 1000 + 500 = 86401500.
int64_t NameMilliseconds(const FFNameFields& f) {
    int64_t days = DaysFromCivil(f.year, f.month, f.day);
    return ((days * 24 + f.hour) * 60 + f.minute) * 60000LL + f.second * 1000LL + f.millisecond;
}

// One parsed record. After ReadRecord succeeds, segment.size() equals segments.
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

// One subset file read record by record.
class Cursor {
public:
    Cursor(std::string path, CaptureLog& log) : path_(std::move(path)), log_(log) {}
    // Returns false only when the file cannot be opened. A file that ends inside the header opens
    // with no track. Otherwise the first record is read at once, so HasTrack and Time are ready
    // for the merge.
    bool Open() {
        in_.open(path_, std::ios::binary);
        if (!in_) return false;
        std::string line;
        // The header block: the count line and ten more.
        for (int i = 0; i < 11; ++i)
            if (!std::getline(in_, line)) return true;  // header only: no record
        Advance();
        return true;
    }
    bool HasTrack() const { return has_; }
    int64_t Time() const { return time_; }
    const Track& Current() const { return track_; }
    int Skipped() const { return skipped_; }

    // Reads the next well-formed record; malformed ones are logged and skipped.
    void Advance() {
        // Outside a record, the loop waits for a separator and logs stray non-blank text, except
        // while resyncing. The line after a separator goes to ReadRecord as the FF name. On
        // failure the search restarts, first taking any separator that ReadRecord left in
        // pending_. End of file leaves has_ false.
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

private:
    // Logs one bad record; its remaining lines are skipped silently up to the next separator.
    void Bad(const char* what, const std::string& line) {
        // resyncing_ stays set until Advance meets a separator, so the rest of a broken record
        // adds no further log lines or skip counts. The logged line is cut to 60 characters.
        resyncing_ = true;
        ++skipped_;
        log_.Both(" ===> Skipping malformed detection record in %s (%s): %.60s\n", path_.c_str(),
                  what, TrimRight(line).c_str());
    }

    // A line read where a record line was expected: a separator there starts the next record.
    bool Fail(const char* what, const std::string& line) {
        Bad(what, line);
        // Without this, the separator that opens the next record would be consumed here, and that
        // record would be lost too.
        if (IsSeparator(line)) pending_ = line;
        return false;
    }

    // The track is built in a local, so track_ and time_ change only when the whole record parses.
    // The CAL name must be non-blank and not a separator. The summary needs ten numbers and a
    // segment count of 0 to 1000000. Each segment line needs eight values.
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
            t.segment.push_back(g);
        }
        track_ = std::move(t);
        time_ = NameMilliseconds(*fields);
        return true;
    }

    std::string path_;
    CaptureLog& log_;
    std::ifstream in_;
    std::string pending_;
    Track track_;
    int64_t time_ = 0;
    bool has_ = false;
    bool resyncing_ = false;
    int skipped_ = 0;
};

// Writes one record in the layout ReadRecord parses, after a 55-hyphen separator and with
// zero-padded widths. For example, camera 12 prints as 000012 and fps 25 as 0025.00.
void WriteTrack(std::FILE* out, const Track& t) {
    std::string text(55, '-');
    text += "\n";
    text += Format("%-38s\n", t.ffName.c_str());
    text += Format("%-27s\n", t.calName.c_str());
    text += Format("%06li %04li %04li %07.2lf %05.1lf %05.1lf %05.1lf %05.1lf %06.1lf %06.1lf\n",
                   t.camera, t.meteor, t.segments, t.fps, t.hnr, t.mle, t.bin, t.pixPerFrame,
                   t.rho, t.phi);
    for (const auto& g : t.segment)
        text += Format("%06.1lf %07.2lf %07.2lf %06.2lf %06.2lf %06.2lf %06.2lf %06li\n", g.frame,
                       g.col, g.row, g.ra, g.dec, g.az, g.el, g.intensity);
    WriteCrLf(out, text);
}

}  // namespace

// Builds the eleven lines that Cursor::Open skips. The count is written as zeros so it can be
// overwritten in place at the same width.
std::string DetectInfoHeader(const std::string& ffFolder, const std::string& calFolder) {
    std::time_t now = std::time(nullptr);
    char when[64] = "";
    ctime_r(&now, when);  // brings its own line feed
    std::string hyphens(53, '-');
    std::string text = "Meteor Count = 000000\n";
    text += hyphens + "\n";
    text += Format("Processed with FTP %3.1lf on %s", 2.3, when);
    text += hyphens + "\n";
    text += "FF  folder = " + ffFolder + "\n";
    text += "CAL folder = " + calFolder + "\n";
    text += hyphens + "\n";
    text += "FF  file processed\n";
    text += "CAL file processed\n";
    text += "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi\n";
    text += "Per segment:  Frame# Col Row RA Dec Azim Elev Inten\n";
    return text;
}

// Opens every subset file before creating the merged file, so a subset that cannot be opened
// returns false with nothing written.
bool MergeSubsetFiles(const std::vector<std::string>& subsetFiles, const std::string& mergedPath,
                      const std::string& ffFolder, const std::string& calFolder, CaptureLog& log,
                      MergeResult* result, std::string* failed) {
    *result = MergeResult{};
    std::vector<std::unique_ptr<Cursor>> cursors;
    for (const std::string& path : subsetFiles) {
        cursors.push_back(std::make_unique<Cursor>(path, log));
        if (!cursors.back()->Open()) {
            *failed = path;
            return false;
        }
    }
    std::FILE* out = std::fopen(mergedPath.c_str(), "wb");
    if (out == nullptr) {
        *failed = mergedPath;
        return false;
    }
    WriteCrLf(out, DetectInfoHeader(ffFolder, calFolder));
    std::string last = "FF_999999_20000101_000000_000_0000000.bin";
    for (;;) {
        // Picks the earliest current track. When times are equal, the earlier cursor keeps the
        // pick: times 500, 300, 300 pick the second cursor.
        Cursor* next = nullptr;
        for (auto& c : cursors)  // a later cursor wins only when strictly earlier
            if (c->HasTrack() && (next == nullptr || c->Time() < next->Time())) next = c.get();
        if (next == nullptr) break;
        const Track& t = next->Current();
        WriteTrack(out, t);
        ++result->tracks;
        // The list is searched only when the FF name changes. The scan still keeps each name once
        // when tracks of one FF file are not adjacent.
        if (t.ffName != last) {
            bool listed = false;
            for (const auto& n : result->archiveList) listed = listed || n == t.ffName;
            if (!listed) result->archiveList.push_back(t.ffName);
            last = t.ffName;
        }
        next->Advance();
    }
    for (auto& c : cursors) result->skippedRecords += c->Skipped();
    // Overwrites the 21-character zero count line at the same width; 42 tracks give "Meteor Count
    // = 000042", leaving the rest of the header intact.
    std::fseek(out, 0, SEEK_SET);
    std::fprintf(out, "Meteor Count = %06li", static_cast<long>(result->tracks));
    std::fclose(out);
    return true;
}

}  // namespace capture
