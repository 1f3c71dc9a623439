/*
 * Drives clipreel: it takes the format and the detection file from the arguments, or else from the
 * console and the file dialog, reads the file's tracks, and makes one movie for each distinct
 * camera from that camera's tracks in Julian-date order. One FFRecord is reused for every FF file
 * read. For each camera, one CameraMovie is started at the first track whose FF file reads, fed
 * frames by AddTrack, and finished after the camera's last track. A movie that fails is reported
 * once and counted while the other cameras go on, and any failure makes the exit code
 * kMovieFailedExit.
 */
#include "tools/clipreel/clipreel_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "common/console/dialogs.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "common/astro/time_coords.h"
#include "platform/avi/avi_writer.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "tools/clipreel/meteor_parts.h"
#include "tools/clipreel/movie_frame.h"
#include "common/console/prompts.h"

using common::astro::CalendarDateTime;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using common::image::ImageTextSmallFont;

namespace clipreel {
namespace {

using common::text::Format;

// The limit handed to UniqueCameras; cameras past it get no movie.
constexpr size_t kMaxCameras = 1000;

// The FF file work record, released however the run ends normally.
struct FFRecord {
    FFcompressionState state;
    // The state is reset before the first FileRead, and MemCleanup releases the planes when
    // RunClipreel returns.
    FFRecord() { MTPcompression_UChar_MemReset(&state); }
    ~FFRecord() { MTPcompression_UChar_MemCleanup(&state); }
};

// Turns the Julian date into calendar fields and formats a six-digit camera and the time to the
// millisecond; this is the text burned into each movie frame.
std::string Stamp(int32_t camera, double jd) {
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    CalendarDateTime(jd, y, mo, d, h, mi, s, ms);
    return Format("%06li  %04li-%02li-%02li  %02li:%02li:%02li.%03li", static_cast<long>(camera), static_cast<long>(y),
                  static_cast<long>(mo), static_cast<long>(d), static_cast<long>(h), static_cast<long>(mi),
                  static_cast<long>(s), static_cast<long>(ms));
}

// The date comes from the camera's first usable track only. With format 0 the name gets ".wmv",
// but no file is ever opened under it.
std::string MovieName(int32_t camera, double jd, bool avi) {
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    CalendarDateTime(jd, y, mo, d, h, mi, s, ms);
    return Format("CAM_%06ld_Meteors_%04ld%02ld%02ld", static_cast<long>(camera), static_cast<long>(y),
                  static_cast<long>(mo), static_cast<long>(d)) +
           (avi ? ".avi" : ".wmv");
}

// One camera's movie: opened at the camera's first loaded track, frames appended, closed after
// its last. A movie that cannot be created or written is named and stops taking frames.
class CameraMovie {
public:
    explicit CameraMovie(bool write) : write_(write) {}

    bool Started() const { return started_; }

    void Start(const std::string& path) {
        started_ = true;
        path_ = path;
        // With format 0 only started_ and the path are kept, so later tracks of the camera do not
        // start the movie again.
        if (!write_) return;
        if (!writer_.Open(path)) Report();
    }

    void Append(const std::vector<uint8_t>& movieFrame) {
        // After a failure is reported the movie takes no more frames, so one camera's error gives
        // one message.
        if (!write_ || writer_.Failed() || reported_) return;
        // dib_ is reused from frame to frame as the buffer the writer is handed.
        avi::GreyToDib(movieFrame.data(), kMovieCols, kMovieRows, dib_);
        if (!writer_.WriteFrame(dib_.data(), dib_.size())) Report();
    }

    // Closes the movie; false when it could not be created or written.
    bool Finish() {
        // A camera none of whose tracks could be read never started and counts as a success.
        if (!write_ || !started_) return true;
        // Close is skipped after a reported failure, so the same movie is not reported twice.
        if (!reported_ && !writer_.Close()) Report();
        return !reported_;
    }

private:
    void Report() {
        if (reported_) return;
        reported_ = true;
        os::ConsoleWrite(Format("\n ERROR ===> Movie %s could not be written: %s \n", path_.c_str(), writer_.Error().c_str()));
    }

    bool write_;
    bool started_ = false;
    bool reported_ = false;
    std::string path_;
    avi::AviWriter writer_;
    std::vector<uint8_t> dib_;
};

// One track's frames into the camera's movie; false when its FF file cannot be used.
bool AddTrack(const FTPMeteorPartInfo& info, const MeteorPart& track, bool write, FFRecord& ff, CameraMovie& movie,
              bool& croppingReported) {
    // A name that does not parse as a bare FF name is passed over with a message, and AddTrack
    // returns false.
    if (!common::ff::ParseFFName(track.ffName, true)) {
        os::ConsoleWrite(Format(" Passing over a track whose FF file name is no bare FF name: \"%s\" \n", track.ffName.c_str()));
        return false;
    }
    const std::string path = info.ffFolder + track.ffName;
    {
        // A missing FF file is passed over with no message before FileRead is asked to open it.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) return false;
    }
    if (MTPcompression_UChar_FileRead(path.c_str(), &ff.state) != 0) return false;
    os::ConsoleWrite(Format(" Processing File = %s \n", track.ffName.c_str()));
    // The movie is opened lazily at the first usable track, so a camera whose tracks all fail
    // makes no file.
    if (!movie.Started()) movie.Start(info.ffFolder + MovieName(track.camera, track.julianDate, write));

    const int rows = ff.state.rows, cols = ff.state.cols;
    // croppingReported is shared across all cameras, so the run prints the cropping message at
    // most once.
    if ((rows > kMovieRows || cols > kMovieCols) && !croppingReported) {
        croppingReported = true;
        os::ConsoleWrite(Format(" FF images of %d x %d pixels are cropped to the movie's %d x %d at the top left \n", cols, rows,
                     kMovieCols, kMovieRows));
    }
    std::vector<uint8_t> frame, movieFrame;
    // Segment frames are truncated to whole frames: a track measured from 100.4 to 112.9 shows
    // frames 100 through 112, which is 13 frames.
    const long first = static_cast<long>(track.firstSegmentFrame), last = static_cast<long>(track.lastSegmentFrame);
    for (long j = first; j <= last; ++j) {
        RebuildFrame(ff.state.avepixel, ff.state.maxpixel, ff.state.maxframe, rows, cols, ff.state.framesPerBlock, j,
                     frame);
        // Each frame is stretched by a table built from its own histogram, so brightness is not
        // carried from one frame to the next.
        const std::array<uint8_t, 256> table = StretchTable(frame.data(), frame.size());
        for (uint8_t& p : frame) p = table[p];
        PlaceInMovieFrame(frame, rows, cols, movieFrame);
        // The track's date already includes firstSegmentFrame, so frame j lies (j -
        // firstSegmentFrame) / frameRate seconds after it. At 25 fps with a first segment of
        // 100.4, frame 101 is 0.024 s later.
        const double jd = track.julianDate + (static_cast<double>(j) - track.firstSegmentFrame) / track.frameRate / 86400.0;
        // The stamp is drawn with value 200 at row kMovieRows - 10, near the bottom of the movie
        // frame.
        ImageTextSmallFont(Stamp(track.camera, jd), kMovieRows - 10, 20, movieFrame.data(), kMovieRows, kMovieCols, 200);
        movie.Append(movieFrame);
    }
    return true;
}

long FormatArgument(const std::vector<std::string>& args) {
    // strtol gives 0 for text that is not a number, which selects format 0: render without
    // writing.
    if (!args.empty()) return std::strtol(args[0].c_str(), nullptr, 10);
    return common::console::AskInteger(" Enter the movie format desired: 1 = AVI '\n");
}

}  // namespace

int RunClipreel(const std::vector<std::string>& args) {
    os::ConsoleWrite("\n" + std::string(57, '=') + "\n");
    os::ConsoleWrite(Format("  Meteor Station Camera Clip Reel   %4.2f \n", kVersion));
    os::ConsoleWrite(std::string(57, '=') + "\n\n");

    const long format = FormatArgument(args);
    const bool write = format != 0;
    std::string path = args.size() >= 2 ? args[1] : std::string();
    if (path.empty()) {
        // The dialog fills path, and "CANCEL" means no file was chosen, which ends the program.
        common::console::SelectFTPdetectinfoFile(path);
        if (path == "CANCEL") os::FatalExit(" No FTPdetectinfo file to make movies of: nothing done", 1, 0.0);
    }

    FTPMeteorPartInfo info;
    ReadFTPMeteorPart(path, info);
    const std::vector<int32_t> cameras = UniqueCameras(info, kMaxCameras);
    os::ConsoleWrite(Format(" Number of unique cameras = %li\n", static_cast<long>(cameras.size())));

    FFRecord ff;
    bool croppingReported = false;
    int failedMovies = 0;
    for (int32_t camera : cameras) {
        CameraMovie movie(write);
        // info.order lists track indices by date, so each camera's tracks reach the movie in time
        // order; each camera scans the whole list.
        for (int k : info.order) {
            const MeteorPart& track = info.tracks[static_cast<size_t>(k)];
            if (track.camera != camera) continue;
            // A track AddTrack cannot use is simply skipped, and the camera's movie goes on with
            // its other tracks.
            AddTrack(info, track, write, ff, movie, croppingReported);
        }
        // Finish runs for every camera, and a camera whose movie failed only raises the count.
        if (!movie.Finish()) ++failedMovies;
    }

    if (failedMovies > 0) {
        os::ConsoleWrite(Format("\n %d movie(s) could not be written (named above) \n", failedMovies));
        os::ConsoleWrite("\n Done with processing \n");
        os::SleepMs(1000.0);
        return kMovieFailedExit;
    }
    os::ConsoleWrite("\n Done with processing \n");
    os::SleepMs(1000.0);
    return 0;
}

}  // namespace clipreel
