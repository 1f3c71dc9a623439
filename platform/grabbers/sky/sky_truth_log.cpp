/*
 * Writes, reads and interpolates the meteor truth log. FormatSkyTruthLine and ParseSkyTruthLine
 * handle one line each. AppendSkyTruth adds one formatted line, with a comment line first when the
 * file is empty. ReadSkyTruthLog splits the file at line ends and passes each line that is not a
 * comment to the parser. The SkyMeteorTruth methods give a logged meteor's position and level in
 * any of its frames.
 */
#include "platform/grabbers/sky/sky_truth_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/clock.h"

namespace grabbers::sky {

double SkyMeteorTruth::ColAt(int k) const {
    // Constant speed: with 5 frames from col 100 to col 180, frame 2 is at 100 + 80 * 2 / 4 = 140.
    // A one-frame meteor stays at its start.
    return frames > 1 ? startCol + (endCol - startCol) * k / (frames - 1) : startCol;
}
double SkyMeteorTruth::RowAt(int k) const {
    return frames > 1 ? startRow + (endRow - startRow) * k / (frames - 1) : startRow;
}
double SkyMeteorTruth::LevelAt(int k) const {
    if (frames <= 1) return peakLevel;
    // A half sine sampled at frame centres, divided by its value at frame frames / 2 so that this
    // frame is exactly peakLevel. With 4 frames, frame 2 is the peak and frame 0 gives sin(pi / 8)
    // / sin(5 pi / 8) = 0.383 / 0.924, about 0.41 of the peak.
    double s = std::sin(3.14159265358979323846 * (k + 0.5) / frames);
    double top = std::sin(3.14159265358979323846 * ((frames / 2) + 0.5) / frames);
    return peakLevel * s / top;
}

std::string FormatSkyTruthLine(const SkyMeteorTruth& m) {
    os::UtcTime t = os::UtcFromUnixMilliseconds(m.startUnixMs);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%04d-%02d-%02d %02d:%02d:%02d.%03d %lld %06d %d %d %.3f %.2f %.2f %.2f %.2f %d", t.year,
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                  static_cast<long long>(m.startUnixMs), m.camera, m.channel, m.frames, m.frameRate,
                  m.startCol, m.startRow, m.endCol, m.endRow, m.peakLevel);
    return line;
}

bool ParseSkyTruthLine(const std::string& text, SkyMeteorTruth& m, std::string* error) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::istringstream in(line);
    std::string date, time;
    long long ms = 0;
    SkyMeteorTruth r;
    std::string extra;
    // The date and time are read only as words and not checked; startUnixMs comes from the unix ms
    // field alone.
    if (!(in >> date >> time >> ms >> r.camera >> r.channel >> r.frames >> r.frameRate >> r.startCol >>
          r.startRow >> r.endCol >> r.endRow >> r.peakLevel)) {
        if (error) *error = "not eleven meteor fields";
        return false;
    }
    if (in >> extra) {
        if (error) *error = "extra text after the peak level";
        return false;
    }
    // Written as !(rate > 0), the test also turns away a NaN rate.
    if (r.frames < 1 || !(r.frameRate > 0.0)) {
        if (error) *error = "frames or frame rate not positive";
        return false;
    }
    r.startUnixMs = ms;
    // Parsing into r and copying only on success leaves m as it was when a line fails.
    m = r;
    return true;
}

bool AppendSkyTruth(const std::string& path, const SkyMeteorTruth& m, std::string* error) {
    // With O_APPEND, every write lands at the file's current end, even while other writers append.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    // The comment line is added only when the file is empty at the time of opening.
    if (::lseek(fd, 0, SEEK_END) == 0) {
        text = "# UT date, UT time, unix ms, camera, channel, frames, fps, start col, start row, "
               "end col, end row, peak level\r\n";
    }
    text += FormatSkyTruthLine(m) + "\r\n";
    // One write per line: appends of other processes never land inside it.
    ssize_t n = ::write(fd, text.data(), text.size());
    bool ok = (n == static_cast<ssize_t>(text.size()));
    if (!ok && error) *error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

std::vector<SkyMeteorTruth> ReadSkyTruthLog(const std::string& path, std::vector<std::string>* problems) {
    std::vector<SkyMeteorTruth> out;
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty list and no problem.
    if (!in) return out;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    int lineNo = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) break;  // a line still being written
        std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        size_t first = line.find_first_not_of(" \t\r");
        // Blank and '#' lines are skipped but still counted, so the line numbers in problems match
        // the file's own.
        if (first == std::string::npos || line[first] == '#') continue;
        SkyMeteorTruth m;
        std::string why;
        if (ParseSkyTruthLine(line, m, &why)) {
            out.push_back(m);
        } else if (problems) {
            problems->push_back(path + " line " + std::to_string(lineNo) + ": " + why);
        }
    }
    return out;
}

}  // namespace grabbers::sky
