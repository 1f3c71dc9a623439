#pragma once
// FTPdetectinfo files: the text list of the tracks detected in a capture session.
//
//   Meteor Count = 000002                        <- rewritten in place by the file's owner
//   -----------------------------------------------------   (53 hyphens)
//   Processed with FTP 2.3 on Mon Oct 22 03:15:05 2018
//   -----------------------------------------------------
//   FF  folder = /stations/ORVI/ArchivedFiles/2018_10_22_01_00_00/
//   CAL folder = /stations/ORVI/Cal/
//   -----------------------------------------------------
//   FF  file processed
//   CAL file processed
//   Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi
//   Per segment:  Frame# Col Row RA Dec Azim Elev Inten
//   then one record per track:
//   -------------------------------------------------------  (55 hyphens)
//   FF_000123_20181022_031505_123_0012544.bin    (padded to 38)
//   CAL_000123_20181021_220000_000.txt           (padded to 27)
//   000123 0001 0003 0025.00 012.3 001.0 001.0 003.2 0120.5 0045.0
//   0010.0 0320.50 0240.25 120.00 045.00 090.00 030.00 000150     (one line per segment)
//
// Files written here end their lines with CR LF; the readers accept LF and CR LF. The readers
// take damaged files from the outside detector safely: at most FTPMaxSegments segments are
// stored per track (the rest of its lines are consumed so the next track stays aligned),
// nothing of one track leaks into the next, and reading stops at the end of the data even when
// the count line promised more. Every such repair is reported as a warning.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ff/ff_names.h"
#include "common/text/text_lines.h"

namespace common::detections {

constexpr int32_t FTPMaxSegments = 512;      // per track
constexpr int32_t FTPMaxUniqueCameras = 1000;
constexpr int32_t FTPOutputSlots = 5;        // files open for writing at once (slot 0..4)
constexpr double FTPFormatVersion = 2.3;     // "Processed with FTP 2.3"
constexpr double FTPDefaultFrameRate = 29.97;  // a frame rate of 0 in a file means this

// One track of an FTPdetectinfo file.
struct FTPMeteorRecord {
    std::string ffName;   // bare FF file name, trailing padding removed (at most 255 characters)
    std::string calName;  // CAL file name, trailing padding removed (at most 255 characters)
    // UT start of the FF file and camera number, parsed from the FF name.
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int32_t camera = 0;
    int32_t meteorNumber = 0;
    int32_t segments = 0;       // segments stored, 0..FTPMaxSegments
    double frameRate = 0.0;     // Hz
    // The detector's values, carried unchanged.
    double hnr = 0.0, mle = 0.0, bin = 0.0, pixelsPerFrame = 0.0, rho = 0.0, phi = 0.0;
    // Per segment.
    std::array<double, FTPMaxSegments> frame{};  // frame number, may carry a half
    std::array<double, FTPMaxSegments> column{}, row{};
    std::array<double, FTPMaxSegments> ra{}, dec{}, azimuth{}, elevation{};  // degrees
    std::array<double, FTPMaxSegments> range{};  // km, filled by TrackPhotometry
    std::array<int32_t, FTPMaxSegments> intensity{};
    // Filled by TrackPhotometry: per-segment and peak/integrated magnitudes of the two fits.
    std::array<double, FTPMaxSegments> magnitude1{}, magnitude2{};
    double peakMagnitude1 = 0.0, integratedMagnitude1 = 0.0;
    double peakMagnitude2 = 0.0, integratedMagnitude2 = 0.0;
    // Frame number (truncated) of the first segment with the largest intensity; 0 when no
    // intensity is above 0.
    int32_t peakFrame = 0;
};

// The distinct camera numbers of a file in order of first appearance, at most
// FTPMaxUniqueCameras.
struct UniqueCameraList {
    int32_t count = 0;
    std::vector<int32_t> cameras;
};

// The reading context of an FTPdetectinfo file.
struct FTPMeteorFileInfo {
    std::string ffFolder;   // header values, backslashes turned into '/', as written otherwise
    std::string calFolder;
    double version = 0.0;   // from "Processed with FTP"
    int32_t meteorCount = 0;  // from the count line
    int32_t tracksRead = 0;   // tracks actually found (ReadFTPMeteorFile; may be below the count)
    std::vector<int32_t> index;       // track numbers sorted by Julian date
    std::vector<double> julianDates;  // per track (ReadFTPMeteorTrack: the last track at [0])
    FTPMeteorRecord record;           // the track read last
    std::vector<std::string> warnings;  // repairs made while reading, also printed

    // Reading state.
    common::text::TextLineReader reader;
    int32_t tracksSeen = 0;
};

// Creates or opens an FTPdetectinfo file as the current output file of a slot (0..4; the forms
// without a slot use slot 0).
// - ffFolder or calFolder not empty: creates the file (truncating) with its eleven header
//   lines and "Meteor Count = 000000"; returns 0. Cannot create: fatal, exit code 62.
// - both empty: opens an existing file for appending, returns its meteor count (0 with a
//   warning when no count line scans). Cannot open, or a slot outside 0..4: fatal, exit 61.
int32_t OpenFTPMeteorFile(const std::string& path, const std::string& ffFolder,
                          const std::string& calFolder);
int32_t OpenFTPMeteorFile(int32_t slot, const std::string& path, const std::string& ffFolder,
                          const std::string& calFolder);

// Creates the file (truncating) with its eleven header lines as the slot's current output file,
// as OpenFTPMeteorFile does with folders given, but never ends the program: false, with the
// reason in *error, when the file cannot be created or its header cannot be written (a full
// disk). For owners that must finish their work after such a failure.
bool CreateFTPMeteorFile(int32_t slot, const std::string& path, const std::string& ffFolder,
                         const std::string& calFolder, std::string* error = nullptr);

// Appends one track record to the slot's current output file (at most FTPMaxSegments segment
// lines). Does not flush or touch the count line. False, with the reason in *error, when no
// file is open in the slot or the write fails.
bool WriteFTPMeteorRecord(const FTPMeteorRecord& record, std::string* error = nullptr);
bool WriteFTPMeteorRecord(int32_t slot, const FTPMeteorRecord& record,
                          std::string* error = nullptr);

// Sets the record's UT start (year to millisecond) from its FF name's fields; the camera is the
// caller's to set.
void SetRecordTime(FTPMeteorRecord& record, const common::ff::FFNameFields& name);

// The text WriteFTPMeteorRecord appends for a record (CR LF line ends), for owners that write
// whole records themselves.
std::string FormatFTPMeteorRecord(const FTPMeteorRecord& record);

// Ends the slot's output file the way its owner must: rewrites the first line in place as
// "Meteor Count = %06d" (same length) and closes the file. False, with the reason in *error,
// when the count does not fit in six digits, no file is open, or the rewrite or close fails
// (a full disk): the caller must not report the file as complete.
bool CloseFTPMeteorFile(int32_t meteorCount, std::string* error = nullptr);
bool CloseFTPMeteorFile(int32_t slot, int32_t meteorCount, std::string* error = nullptr);

// True when a segment's frame number can be used: finite and within the int32 range (the peak
// frame and the track's time are taken from it). Readers leave out segments that fail it.
bool FTPSegmentFrameValid(double frame);

// Opens an FTPdetectinfo file for reading track by track and reads its header into info
// (count, version, FF and CAL folders). Cannot open: fatal, exit code 1. False, with a
// warning, when the file ends inside the header (info.meteorCount then says what was read).
bool ReadFTPMeteorHeader(const std::string& path, FTPMeteorFileInfo& info);

// Reads the next track into info.record (cleared first, so nothing of the previous track
// remains) and its Julian date into info.julianDates[0]: the FF name's UT plus peak frame /
// frame rate. False at the end of the data, also when the count line promised more tracks.
bool ReadFTPMeteorTrack(FTPMeteorFileInfo& info);

// Reads the whole file: the Julian date of every track, info.index sorted by Julian date, and
// the distinct cameras in order of first appearance. Returns the number of tracks read, which
// is the count line's value unless the file holds fewer tracks (then with a warning). A count
// of 0 returns at once with an empty camera list. Cannot open: fatal, exit code 1.
int32_t ReadFTPMeteorFile(const std::string& path, FTPMeteorFileInfo& info,
                          UniqueCameraList& cameraList);

}  // namespace common::detections
