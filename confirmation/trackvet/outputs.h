#pragma once
// Everything trackvet writes into the confirmed session folder: the confirmed and rejected
// detection files, the operator's notes, RadiantAssoc.txt, copies of the settings files and of
// the accepted FF files, and one JPEG snapshot per accepted track.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"
#include "lib/confirmation/display.h"
#include "confirmation/trackvet/record_file.h"
#include "confirmation/trackvet/session_paths.h"

namespace trackvet {

// A shower code made safe for a file name: separators and control characters become '_'.
std::string SafeCode(const std::string& code);

// The snapshot's name: "SNAP_" + the FF name with its extension's '.' onward replaced by '_' +
// the first three characters of the (safe) shower code + ".jpg".
std::string SnapshotName(const std::string& ffName, const std::string& code);

// The movie's name for a track: "MOVIE_FF_<camera>_<date>_<time>_<ms>_frame<NNNN>p<FF>.mp4".
std::string MovieName(const common::detections::FTPMeteorRecord& track);

// The station name of the camera's site, for the snapshots and movie frames. False, with in
// *why what keeps it (the camera not listed, its row or camera file refused), when the sites
// file gives none: the review goes on without it.
bool StationName(int32_t camera, const std::string& sitesPath, std::string* name, std::string* why);

// The annotation stamped on snapshots and movie frames.
std::string Annotation(int32_t camera, const std::string& code, int32_t year, int32_t month,
                       int32_t day, int32_t hour, int32_t minute, int32_t second);

// One accepted or rejected track leaving the review window.
struct Decided {
    const common::detections::FTPMeteorRecord* track = nullptr;
    double julianDate = 0.0;
    int32_t shower = -1;
};

class Outputs {
public:
    Outputs(const SessionPaths& paths, const std::string& ffFolder, const std::string& calFolder);
    ~Outputs();

    // The start-up outputs in their order; a file that cannot be created ends the program.
    void Create();

    // The shower list (once read) for codes, counts and the trailer.
    void SetShowers(common::showers::IMOshowerRecord* showers, int32_t count) {
        showers_ = showers;
        showerCount_ = count;
    }

    void Reject(const Decided& d);
    // The accepted track's record, then its products: snapshot (through `display` when it has
    // windows), FF copy, shower count and RadiantAssoc.txt row. `productsToo` false: the record
    // and row only (on the way out of a failure). `endOfRun` picks the copy message's wording.
    void Accept(const Decided& d, confirmation::Display* display, bool productsToo, bool endOfRun);

    // A note line for the W key.
    void Note(const common::detections::FTPMeteorRecord& track, int32_t shower, const std::string& comment);

    // Trailer, count lines, closes. Safe to call once only; later calls do nothing.
    void Close();

    // Something was not made (reported when it happened).
    bool Failed() const { return failed_; }
    int32_t Accepted() const { return confirmed_.Written(); }
    int32_t Rejected() const { return rejected_.Written(); }

    std::string CodeOf(int32_t shower, const char* none) const;

private:
    void CopySettings();
    bool Snapshot(const common::detections::FTPMeteorRecord& track, const std::string& code,
                  const std::string& stationName, confirmation::Display* display,
                  uint8_t* plane, int32_t rows, int32_t cols);
    void Fail(const std::string& message);

    SessionPaths paths_;
    std::string ffFolder_, calFolder_;
    RecordFile confirmed_, rejected_;
    std::FILE* notes_ = nullptr;
    std::FILE* radiant_ = nullptr;
    common::showers::IMOshowerRecord* showers_ = nullptr;
    int32_t showerCount_ = 0;
    bool failed_ = false;
    bool closed_ = false;
};

}  // namespace trackvet
