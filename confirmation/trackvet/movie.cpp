/*
 * Encodes one track as an MP4 by starting ffmpeg and piping raw YUV 4:2:0 frames to its standard
 * input. Each segment's frame is built from the FF file, stamped with the station name and an
 * annotation, copied into a buffer whose remaining bytes are 128, and written whole. A failure to
 * find, start or feed ffmpeg, or a non-zero exit, is reported and makes the result false, but the
 * frame loop still runs.
 */
#include "confirmation/trackvet/movie.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/image/text_stamp.h"
#include "confirmation/trackvet/outputs.h"
#include "base/events.h"
#include "base/process.h"
#include "base/program_lookup.h"
#include "base/console.h"
#include "common/text/format.h"

using common::detections::FTPMaxSegments;
using common::detections::FTPMeteorRecord;

namespace trackvet {

namespace {

// Loops because write may take fewer bytes than asked for. EINTR retries; any other failure stores
// errno and returns false.
bool WriteAll(int fd, const uint8_t* data, size_t size, int& error) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool MakeMovie(const MovieRequest& r) {
    const FTPMeteorRecord& t = *r.track;
    const confirmation::FFView& ff = *r.ff;
    os::ConsoleWrite(" Peforming MP4 movie generation\n");
    const std::string name = MovieName(t);
    os::ConsoleWrite(common::text::Format("    MP4 filename: %s\n", name.c_str()));
    const std::string output = r.movieFolder + name;
    const int32_t rows = ff.Rows(), cols = ff.Cols();
    // Rounds the frame rate to the nearest integer: 25.0 gives 25, 29.97 gives 30.
    const int rate = static_cast<int>(static_cast<float>(ff.FrameRate()) + 0.5f);
    const std::vector<std::string> arguments = {
        "-loglevel", "warning", "-y", "-f", "rawvideo", "-pixel_format", "yuv420p",
        "-s", std::to_string(cols) + "x" + std::to_string(rows), "-r", std::to_string(rate),
        "-i", "-", "-preset", "veryfast", "-crf", "17", "-an", "-vcodec", "libx264",
        "-pix_fmt", "yuv420p", output};
    // This string is only printed; Start receives the program and the argument list separately.
    std::string command = "ffmpeg";
    for (const std::string& a : arguments) command += " " + a;
    os::ConsoleWrite(common::text::Format("Opening pipe with cmd: %s\n", command.c_str()));

    bool ok = true;
    os::Process encoder;
    int pipeFd = -1;
    const std::optional<std::string> program = os::FindProgram("ffmpeg", r.stationFolder);
    if (!program) {
        os::ConsoleWrite(common::text::Format("ERROR ===> ffmpeg was found neither in %s, beside the program nor on PATH\n",
                                              r.stationFolder.c_str()));
        ok = false;
    } else {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            os::ConsoleWrite(common::text::Format("ERROR ===> no pipe to ffmpeg: %s\n", std::strerror(errno)));
            ok = false;
        } else {
            // After Start, the parent closes its read end in every case, so if ffmpeg stops
            // reading, writes fail instead of filling a pipe nobody drains.
            os::ProcessOptions options;
            options.stdinFd = ends[0];
            std::string why;
            // If Start fails, the write end is closed too and pipeFd stays -1, so no frame is
            // sent.
            if (!encoder.Start(*program, arguments, options, &why)) {
                os::ConsoleWrite(common::text::Format("ERROR ===> ffmpeg could not be started: %s\n", why.c_str()));
                ::close(ends[1]);
                ok = false;
            } else {
                pipeFd = ends[1];
                os::ConsoleWrite("Pipe opened\n");
            }
            ::close(ends[0]);
        }
    }

    // YUV 4:2:0 holds one full luma plane and two quarter-size chroma planes: 480 x 640 gives
    // 307200 + 153600 = 460800 bytes.
    const size_t size = static_cast<size_t>(rows) * cols * 3 / 2;
    os::ConsoleWrite(common::text::Format("Allocating memory for %zu bytes    %d x %d\n", size, rows, cols));
    // 128 is neutral chroma, so the bytes past the copied frame leave the video grey-scale.
    std::vector<uint8_t> buffer(size, 128);
    os::ConsoleWrite("Memory allocated\n");
    os::ConsoleWrite("    MP4 pipe opened\n");

    os::ConsoleWrite("    ReadSiteFile4Camera\n");
    std::string station, siteWhy;
    if (!StationName(t.camera, r.sitesPath, &station, &siteWhy))
        os::ConsoleWrite(common::text::Format("ERROR ===> %s: no station name on the frames\n", siteWhy.c_str()));
    os::ConsoleWrite(common::text::Format("    IMOcode assigned %s\n", r.showerCode.c_str()));
    const std::string annotation =
        Annotation(t.camera, r.showerCode, t.year, t.month, t.day, t.hour, t.minute, t.second);
    os::ConsoleWrite(common::text::Format("    MP4 annotation: %s\n", annotation.c_str()));

    std::vector<uint8_t> frame;
    int writeError = 0;
    for (int32_t j = 0; j < t.segments && j < FTPMaxSegments; ++j) {
        const double f = t.frame[j];
        // Frame values outside ±1e9, and NaN (which fails both tests), become -1 before the int
        // cast, because converting an out-of-range double to int is undefined behaviour.
        ff.BuildFrame(f > -1e9 && f < 1e9 ? static_cast<int32_t>(f) : -1, frame);
        common::image::ImageTextSmallFont(station, 5, 10, frame.data(), rows, cols, 255);
        common::image::ImageTextSmallFont(annotation, 5, cols / 2, frame.data(), rows, cols, 255);
        os::ConsoleWrite(common::text::Format("    MP4 pipe writing frame %d\n", j));
        if (pipeFd >= 0) {
            // Refilling restores 128 in the bytes past the copied frame for every frame.
            std::fill(buffer.begin(), buffer.end(), 128);
            std::copy(frame.begin(), frame.end(), buffer.begin());
            // After one failed write the pipe is closed and pipeFd becomes -1, so later frames are
            // still built but no longer sent.
            if (!WriteAll(pipeFd, buffer.data(), buffer.size(), writeError)) {
                os::ConsoleWrite(
                    common::text::Format("ERROR ===> ffmpeg stopped taking frames: %s\n", std::strerror(writeError)));
                ::close(pipeFd);
                pipeFd = -1;
                ok = false;
            }
        }
    }
    os::ConsoleWrite("    MP4 pipe closing\n\n");
    // Closing the write end gives ffmpeg end of input, so it can finish the file before Wait.
    if (pipeFd >= 0) ::close(pipeFd);
    // A missing exit code is printed as -1 and, like any non-zero code, makes the result false.
    if (encoder.Id() > 0) {
        const std::optional<int> code = encoder.Wait(os::kInfinite);
        if (!code || *code != 0) {
            os::ConsoleWrite(common::text::Format("ERROR ===> ffmpeg ended with code %d\n", code ? *code : -1));
            ok = false;
        }
    }
    if (ok)
        os::ConsoleWrite(common::text::Format("MP4 movie %s generated\n", name.c_str()));
    else
        os::ConsoleWrite(common::text::Format("MP4 movie %s NOT generated\n", name.c_str()));
    return ok;
}

}  // namespace trackvet
