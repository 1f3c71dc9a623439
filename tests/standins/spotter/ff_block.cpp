#include "tests/standins/spotter/ff_block.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace spotter {

bool ParseFFName(const std::string& name, FFBlock& b, std::string* error) {
    int camera = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, frame = 0, used = 0;
    int fields = 0;
    if (name.size() == 41)
        fields = std::sscanf(name.c_str(), "FF_%6d_%4d%2d%2d_%2d%2d%2d_%3d_%7d.bin%n", &camera, &y, &mo, &d, &h, &mi,
                             &s, &ms, &frame, &used);
    else if (name.size() == 37)
        fields = std::sscanf(name.c_str(), "FF%3d_%4d%2d%2d_%2d%2d%2d_%3d_%7d.bin%n", &camera, &y, &mo, &d, &h, &mi,
                             &s, &ms, &frame, &used);
    if (fields != 9 || used != static_cast<int>(name.size()) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
        mi > 59 || s > 60) {
        if (error) *error = "\"" + name + "\" is not an FF file name";
        return false;
    }
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    b.name = name;
    b.camera = camera;
    b.firstFrame = frame;
    b.startUnixMs = static_cast<int64_t>(timegm(&t)) * 1000 + ms;
    return true;
}

bool ReadFFBlock(const std::string& path, FFBlock& b, std::string* error) {
    std::string name = std::filesystem::path(path).filename().string();
    if (!ParseFFName(name, b, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be opened";
        return false;
    }
    int32_t w[9] = {};
    in.read(reinterpret_cast<char*>(w), sizeof w);
    std::streamsize got = in.gcount();
    auto bad = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (got < 20) return bad("too short for an FF header");
    if (w[0] > 0) {  // older 20-byte header: rows, cols, log2 frames, first frame, camera
        b.rows = w[0];
        b.cols = w[1];
        b.framesPerBlock = (w[2] <= 0 || w[2] > 16) ? 1 : (1 << w[2]);
        b.frameRate = 29.97;
    } else {
        if (got < 36) return bad("too short for an FF header");
        if (w[0] < -1) return bad("unknown FF header version " + std::to_string(w[0]));
        b.rows = w[1];
        b.cols = w[2];
        b.framesPerBlock = w[3];
        b.frameRate = w[8] / 1000.0;
    }
    if (b.rows < 1 || b.rows > 32767 || b.cols < 1 || b.cols > 32767) return bad("rows or cols out of range");
    if (b.framesPerBlock < 8 || b.framesPerBlock > 65535) return bad("frames per block out of range");
    if (!(b.frameRate > 0.0) || b.frameRate > 10000.0) return bad("frame rate out of range");
    return true;
}

}  // namespace spotter
