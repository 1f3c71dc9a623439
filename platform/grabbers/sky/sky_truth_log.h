#pragma once
// The truth log: one line for every meteor the simulated sky has drawn, so that the stand-in
// detector can report exactly what is in an FF file, and tests can check what was found.
//
// File: a text file whose path the sky's config names (ORVI_SKY_TRUTH_LOG; the demo and tests use
// "SkyTruth.txt" in the station's folder). Lines end with CR LF; readers also take LF.
// The first line is a comment, written when the file is created; lines starting with '#' are
// comments. Each meteor is one line of eleven blank-separated fields:
//
//   2026-12-14 21:03:05.123 1797282185123 000101 0 12 30.000 100.50 200.25 180.00 260.00 180
//   |UT date   |UT time     |unix ms      |camera|ch|frames|fps |start col,row  |end col,row   |peak
//
//   UT date, UT time   the time of the meteor's first frame (UT, to the millisecond)
//   unix ms            the same time in milliseconds since 1970-01-01 00:00:00 UT
//   camera             camera number of the channel (six digits)
//   channel            channel index 0.. of the simulated device
//   frames             number of consecutive frames the meteor is drawn in
//   fps                frame rate of the channel (frame k of the meteor is at unix ms + k*1000/fps)
//   start, end         pixel (column, row) of the meteor's centre in its first and its last frame;
//                      in between it moves at constant speed along the straight line
//   peak               the level (above the sky) of the meteor's centre at its brightest frame
//
// A meteor is logged when its first frame is drawn; a meteor whose frames were never asked for
// (the consumer fell behind) is not logged. Each line is appended with one write, so several
// processes may append and read at once; a reader skips a last line that has no line end yet.
#include <cstdint>
#include <string>
#include <vector>

namespace grabbers::sky {

struct SkyMeteorTruth {
    int64_t startUnixMs = 0;
    int camera = 0;
    int channel = 0;
    int frames = 0;
    double frameRate = 0.0;
    double startCol = 0.0, startRow = 0.0;
    double endCol = 0.0, endRow = 0.0;
    int peakLevel = 0;

    // Centre of the meteor in its frame k (0..frames-1).
    double ColAt(int k) const;
    double RowAt(int k) const;
    // Level of the meteor's centre in frame k (peak in the middle, fading to both ends).
    double LevelAt(int k) const;
    // Milliseconds since 1970 of frame k.
    double UnixMsAt(int k) const { return static_cast<double>(startUnixMs) + k * 1000.0 / frameRate; }
};

// One line of the log (without the line end), and its parse. ParseSkyTruthLine returns false
// and says why in *error for a line that is not a meteor line.
std::string FormatSkyTruthLine(const SkyMeteorTruth& m);
bool ParseSkyTruthLine(const std::string& line, SkyMeteorTruth& m, std::string* error = nullptr);

// Appends one meteor line (creating the file with its comment line). False, with the reason in
// *error, when the file cannot be written.
bool AppendSkyTruth(const std::string& path, const SkyMeteorTruth& m, std::string* error = nullptr);

// Every meteor line of the log. A missing file is no error (no meteors yet); a malformed line is
// skipped and named in *problems ("<path> line <n>: <why>").
std::vector<SkyMeteorTruth> ReadSkyTruthLog(const std::string& path, std::vector<std::string>* problems = nullptr);

}  // namespace grabbers::sky
