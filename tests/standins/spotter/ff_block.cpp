/*
 * Fills an FFBlock in two stages. ParseFFName takes the camera, first frame number and first-frame
 * UT from the name through the common FF parser. ReadFFBlock then reads the header for the shape
 * and frame rate and rejects values outside fixed ranges. A bad name stops ReadFFBlock before the
 * file is opened.
 */
#include "tests/standins/spotter/ff_block.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/ff/ff_file.h"
#include "common/ff/ff_header.h"

namespace spotter {

bool ParseFFName(const std::string& name, FFBlock& b, std::string* error) {
    auto f = common::ff::ParseFFName(name, true);
    if (!f) {
        if (error) *error = "\"" + name + "\" is not an FF file name";
        return false;
    }
    // A zeroed tm with timegm reads the fields as UT whatever the local zone is. The parsed
    // milliseconds are added after the seconds are scaled, so S seconds and 120 ms give S x 1000 +
    // 120.
    std::tm t{};
    t.tm_year = f->year - 1900;
    t.tm_mon = f->month - 1;
    t.tm_mday = f->day;
    t.tm_hour = f->hour;
    t.tm_min = f->minute;
    t.tm_sec = f->second;
    b.name = name;
    b.camera = f->camera;
    b.firstFrame = f->firstFrame;
    b.startUnixMs = static_cast<int64_t>(timegm(&t)) * 1000 + f->millisecond;
    return true;
}

bool ReadFFBlock(const std::string& path, FFBlock& b, std::string* error) {
    std::string name = std::filesystem::path(path).filename().string();
    if (!ParseFFName(name, b, error)) {
        // The parser's message is kept and prefixed with the path; a header read failure below
        // returns the library's message unchanged.
        if (error) *error = path + ": " + *error;
        return false;
    }
    common::ff::FFheader header;
    if (!common::ff::ReadFFHeader(path, header, error)) return false;
    auto bad = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    b.rows = header.rows;
    b.cols = header.cols;
    b.framesPerBlock = header.framesPerBlock;
    b.frameRate = header.frameRate;
    // The checks run after the fields are copied, so on false the block holds the rejected values.
    // For example, 4 frames per block fails, and a NaN rate fails too because !(rate > 0) is true
    // for it.
    if (b.rows < 1 || b.rows > 32767 || b.cols < 1 || b.cols > 32767) return bad("rows or cols out of range");
    if (b.framesPerBlock < 8 || b.framesPerBlock > 65535) return bad("frames per block out of range");
    if (!(b.frameRate > 0.0) || b.frameRate > 10000.0) return bad("frame rate out of range");
    return true;
}

}  // namespace spotter
