/*
 * Writes the session's products as review decisions arrive. Create opens the confirmed and
 * rejected record files, the notes file and RadiantAssoc.txt in that order, copying the settings
 * files in between; any open failure ends the program. Reject and Accept append through the two
 * RecordFile members, and Accept also makes the snapshot, copies the FF file, counts the shower
 * and writes the radiant row. Later failures go through Fail, which prints the message and sets
 * the failed flag while the run goes on. Close writes the radiant trailer from the counts of the
 * list given to SetShowers and closes every file.
 */
#include "confirmation/trackvet/outputs.h"

#include <cmath>
#include <stdexcept>

#include "common/station/camera_sites.h"
#include "common/ff/ff_file.h"
#include "common/image/text_stamp.h"
#include "common/astro/time_coords.h"
#include "common/text/text_lines.h"
#include "lib/confirmation/ff_view.h"
#include "lib/confirmation/night_file.h"
#include "platform/kit/image.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"

using common::astro::CalendarDateTime;
using common::detections::FTPDefaultFrameRate;
using common::detections::FTPMeteorRecord;
using common::station::CameraSiteRecord;
using common::station::SiteStatus;
using common::station::TryReadSiteFile4Camera;

namespace trackvet {

namespace {

// snprintf truncates to the 2048-byte buffer, so the result holds at most 2047 characters.
std::string Format(const char* format, auto... values) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace

bool StationName(int32_t camera, const std::string& sitesPath, std::string* name, std::string* why) {
    CameraSiteRecord site;
    std::string message;
    // Ok gives the station name. A camera missing from the sites file gets a message built here.
    // Any other status keeps the reader's message, trimmed at both ends.
    const SiteStatus status = TryReadSiteFile4Camera(camera, sitesPath, site, &message);
    if (status == SiteStatus::Ok) {
        *name = site.stationName;
        return true;
    }
    *why = status == SiteStatus::NotListed ? Format("camera %d is not listed in %s", camera, sitesPath.c_str())
                                           : common::text::TrimRight(common::text::TrimLeft(message));
    return false;
}

std::string SafeCode(const std::string& code) {
    std::string safe = code;
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Separators would make the code a folder step in the snapshot path, and bytes below 32 or
        // equal to 127 are control characters. For example, "A/B" becomes "A_B".
        if (c == '/' || c == '\\' || u < 32 || u == 127) c = '_';
    }
    return safe;
}

std::string SnapshotName(const std::string& ffName, const std::string& code) {
    std::string name = ffName;
    const size_t dot = name.rfind('.');
    // Only the last '.' counts: "FF_1.fits" gives "FF_1_". A name with no dot gets no '_', so the
    // code follows it directly.
    if (dot != std::string::npos) name = name.substr(0, dot) + "_";
    // A code of three or fewer characters is used whole. With "PER" the result is
    // "SNAP_FF_1_PER.jpg".
    return "SNAP_" + name + SafeCode(code).substr(0, 3) + ".jpg";
}

std::string MovieName(const FTPMeteorRecord& t) {
    const double first = t.segments > 0 ? t.frame[0] : 0.0;
    // A non-finite value, or one of 1e8 or more in size, makes the whole part 0, which keeps the
    // cast to int32_t in range.
    const int32_t whole = std::isfinite(first) && std::fabs(first) < 1e8 ? static_cast<int32_t>(first) : 0;
    // The fraction becomes hundredths: frame 12.5 gives 12 and 50, so the name ends in
    // "frame0012p50".
    const int32_t hundredths = static_cast<int32_t>((first - whole) * 100.0);
    return Format("MOVIE_FF_%06d_%04d%02d%02d_%02d%02d%02d_%03d_frame%04dp%02d.mp4", t.camera,
                  t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, whole,
                  hundredths);
}

std::string Annotation(int32_t camera, const std::string& code, int32_t year, int32_t month,
                       int32_t day, int32_t hour, int32_t minute, int32_t second) {
    // The date is written month/day/year.
    return Format("ORVI %d   %s   %02d/%02d/%04d   %02d:%02d:%02d UT", camera, code.c_str(), month,
                  day, year, hour, minute, second);
}

Outputs::Outputs(const SessionPaths& paths, const std::string& ffFolder,
                 const std::string& calFolder)
    : paths_(paths), ffFolder_(ffFolder), calFolder_(calFolder) {}

// Close nulls both pointers, so nothing is closed twice. The RecordFile members close their own
// descriptors.
Outputs::~Outputs() {
    if (notes_) std::fclose(notes_);
    if (radiant_) std::fclose(radiant_);
}

void Outputs::Create() {
    std::string error;
    // Slots 0 and 1 of the common writer serve the confirmed and rejected files. Either failure
    // ends the program with the record file's reason.
    if (!confirmed_.Create(0, paths_.confirmedPath, paths_.confirmedFolder, calFolder_, &error))
        os::FatalExit(error, 62, 10.0);
    if (!rejected_.Create(1, paths_.rejectedPath, paths_.confirmedFolder, calFolder_, &error))
        os::FatalExit(error, 62, 10.0);
    notes_ = std::fopen(paths_.notesPath.c_str(), "wb");
    if (notes_ == nullptr)
        os::FatalExit(Format(" Cannot open log file %s for writing \n", paths_.notesPath.c_str()), 1,
                      15.0);
    // This runs after the notes file opens and before the radiant file does. Its copy failures
    // only set the failed flag.
    CopySettings();
    radiant_ = std::fopen(paths_.radiantPath.c_str(), "wb");
    if (radiant_ == nullptr)
        os::FatalExit(Format(" Cannot open FTP radiant association file %s for writing \n",
                             paths_.radiantPath.c_str()),
                      2, 15.0);
    // The header is the confirmed folder's path and a 90-dash rule. Close later adds a matching
    // rule before the trailer.
    std::fprintf(radiant_, "%s\r\n%s\r\n", paths_.confirmedFolder.c_str(),
                 std::string(90, '-').c_str());
    // The flush puts the header on disk at once, even if no row ever follows.
    std::fflush(radiant_);
}

void Outputs::CopySettings() {
    const struct {
        const char* message;
        const char* name;
    } files[] = {{"        Copying LASTSETTINGS.txt file\n", "LASTSETTINGS.txt"},
                 {"         Copying ReprocessParameters.txt file\n", "ReprocessParameters.txt"},
                 {"        Copying CameraTimeOffsets.txt file\n", "CameraTimeOffsets.txt"}};
    for (const auto& f : files) {
        os::ConsoleWrite(f.message);
        const std::string from = ffFolder_ + f.name;
        if (!os::FileExists(from)) continue;  // a missing settings file is no error
        std::string why;
        // A failed copy is reported and the loop goes on to the next file.
        if (!os::CopyFile(from, paths_.confirmedFolder + f.name, &why))
            Fail(" ERROR: cannot copy " + from + ": " + why);
    }
}

void Outputs::Fail(const std::string& message) {
    // Every failure after Create comes here. Nothing stops: the flag is read later through Failed.
    failed_ = true;
    os::ConsoleWrite(message + "\n");
}

std::string Outputs::CodeOf(int32_t shower, const char* none) const {
    // Returns `none` when no list is set or the index is outside 0..count-1, which includes -1 for
    // no shower.
    if (showers_ != nullptr && shower >= 0 && shower < showerCount_) return showers_[shower].code;
    return none;
}

void Outputs::Reject(const Decided& d) {
    // A record that cannot be written stays waiting in rejected_. It is retried with the next
    // Append or at Close, so only the flag is set here.
    if (!rejected_.Append(*d.track)) failed_ = true;
}

void Outputs::Accept(const Decided& d, confirmation::Display* display, bool productsToo,
                     bool endOfRun) {
    const FTPMeteorRecord& t = *d.track;
    // The record goes in before the products. A track whose FF file cannot be read is still in the
    // confirmed file.
    if (!confirmed_.Append(t)) failed_ = true;
    if (productsToo) {
        const std::string ffPath = ffFolder_ + t.ffName;
        confirmation::FFView ff;
        std::string why;
        // A name refused by NightFile::BareFFName, or an FF file that will not load, skips both
        // the snapshot and the copy.
        if (!confirmation::NightFile::BareFFName(t.ffName) || !ff.Load(ffPath, false, 0, 0, &why)) {
            Fail(" ERROR: the FF file " + ffPath +
                 " of an accepted track cannot be read: no snapshot and no copy of it " +
                 (why.empty() ? "" : "(" + why + ")"));
        } else if (std::string station, siteWhy; !StationName(t.camera, paths_.sitesPath, &station, &siteWhy)) {
            Fail(Format(" ERROR: %s: no snapshot and no copy of %s", siteWhy.c_str(), t.ffName.c_str()));
        } else {
            // The snapshot draws into the loaded view's max-pixel plane. The copy below runs
            // whether or not the JPEG was saved.
            Snapshot(t, CodeOf(d.shower, "Unk"), station, display, ff.MaxPixel(), ff.Rows(), ff.Cols());
            os::ConsoleWrite(Format(endOfRun ? "\n        Copying %s to CONFIRMED fiolder\n\n"
                                  : "\n        Copying %s to CONFIRMED folder\n\n",
                         t.ffName.c_str()));
            std::string copyWhy;
            if (!os::CopyFile(ffPath, paths_.confirmedFolder + t.ffName, &copyWhy)) {
                // A part of a copy is no copy, and it would hold the space later records need.
                os::RemoveFile(paths_.confirmedFolder + t.ffName);
                Fail(" ERROR: cannot copy " + ffPath + " to the confirmed folder: " + copyWhy);
            }
        }
    }
    // Only tracks with a listed shower are counted here, whether or not products were made. Close
    // counts the rest as Unknown.
    if (showers_ != nullptr && d.shower >= 0 && d.shower < showerCount_) ++showers_[d.shower].count;
    if (radiant_ != nullptr) {
        // A frame rate of zero or below falls back to the default.
        const double fps = t.frameRate > 0.0 ? t.frameRate : FTPDefaultFrameRate;
        int32_t y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0, ms = 0;
        // The row's time is the Julian date plus the first segment's offset in days. For example,
        // frame 25 at 25 fps adds 1 s, which is 1/86400 of a day.
        CalendarDateTime(d.julianDate + (t.segments > 0 ? t.frame[0] : 0.0) / fps / 86400.0, y, mo,
                         dd, h, mi, s, ms);
        const int n = std::fprintf(radiant_, "%02d/%02d/%04d  %02d:%02d:%02d.%03d  %s  %03d  %+4.1lf\r\n",
                                   mo, dd, y, h, mi, s, ms, CodeOf(d.shower, "spo").c_str(), t.camera,
                                   t.peakMagnitude2);
        // A failed row is reported but not written again.
        if (n < 0 || std::fflush(radiant_) != 0)
            Fail(" ERROR: cannot write a row to " + paths_.radiantPath);
    }
}

bool Outputs::Snapshot(const FTPMeteorRecord& t, const std::string& code,
                       const std::string& stationName, confirmation::Display* display,
                       uint8_t* plane, int32_t rows, int32_t cols) {
    // The annotation's camera and time come from the parsed FF name, not from the track record's
    // fields.
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(t.ffName, true);
    if (!f) {
        Fail(" ERROR: " + t.ffName + " is no FF file name: no snapshot");
        return false;
    }
    const std::string annotation =
        Annotation(f->camera, code, f->year, f->month, f->day, f->hour, f->minute, f->second);
    const std::string path = paths_.jpegFolder + SnapshotName(t.ffName, code);
    common::image::ImageTextSmallFont(stationName, 5, 10, plane, rows, cols, 255);
    // Both texts are stamped into the plane with the value 255 before the image is filled from it.
    // The annotation starts at half the width, for example 320 for 640 columns.
    common::image::ImageTextSmallFont(annotation, 5, cols / 2, plane, rows, cols, 255);
    kit::Image local;
    // The display's full-resolution image is used only when the display exists, is created and has
    // exactly rows × cols. Otherwise a local image takes the pixels, so a size mismatch never
    // writes into the display.
    kit::Image& image = display != nullptr && display->Created() &&
                                display->FullResImage().Width() == cols &&
                                display->FullResImage().Height() == rows
                            ? display->FullResImage()
                            : local;
    image.FillFromGrey(plane, cols, rows);
    // SaveJpeg reports failure by throwing; the message is caught and passed to Fail.
    try {
        kit::SaveJpeg(image, path, 100);
    } catch (const std::exception& e) {
        Fail(std::string(" ERROR: snapshot not written: ") + e.what());
        return false;
    }
    return true;
}

void Outputs::Note(const FTPMeteorRecord& track, int32_t shower, const std::string& comment) {
    // Nothing is written before Create or after Close, because notes_ is null then. Each line is
    // flushed at once.
    if (notes_ == nullptr) return;
    if (std::fprintf(notes_, "%s  %s  %s\r\n", track.ffName.c_str(), CodeOf(shower, "Unk").c_str(),
                     comment.c_str()) < 0 ||
        std::fflush(notes_) != 0)
        Fail(" ERROR: cannot write a note to " + paths_.notesPath);
}

void Outputs::Close() {
    // closed_ makes a second call return at once.
    if (closed_) return;
    closed_ = true;
    if (radiant_ != nullptr) {
        int32_t listed = 0;
        std::string trailer = std::string(90, '-') + "\r\nShower   Count\r\n-------  -----\r\n";
        for (int32_t k = 0; k < showerCount_; ++k) {
            trailer += Format("    %s  %5d\r\n", showers_[k].code, showers_[k].count);
            listed += showers_[k].count;
        }
        // Unknown is the confirmed records, written or still waiting, less those with a listed
        // shower. For example, 10 + 1 − 8 = 3. A negative result is printed as 0.
        int32_t unknown = confirmed_.Written() + confirmed_.Waiting() - listed;
        trailer += Format("Unknown  %5d\r\n", unknown < 0 ? 0 : unknown);
        // The pointer is nulled whether or not the write succeeds, so the destructor never closes
        // the file again.
        if (std::fputs(trailer.c_str(), radiant_) == EOF || std::fclose(radiant_) != 0)
            Fail(" ERROR: cannot write the trailer of " + paths_.radiantPath);
        radiant_ = nullptr;
    }
    // Each RecordFile retries its waiting records before closing.
    if (!confirmed_.Close()) failed_ = true;
    if (!rejected_.Close()) failed_ = true;
    if (notes_ != nullptr) {
        if (std::fclose(notes_) != 0) Fail(" ERROR: cannot close " + paths_.notesPath);
        notes_ = nullptr;
    }
}

}  // namespace trackvet
