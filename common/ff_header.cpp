/*
 * Reads the fixed header of an FF file into an FFheader without any step that could end the
 * program or touch the file. One read takes up to 36 bytes, and the first word then decides the
 * form. A positive first word means the 20-byte older header, whose first word is the row count.
 * Otherwise it is the 36-byte header. Values are taken as stored, with no range checks.
 */
#include "common/ff_header.h"

#include <cstdio>
#include <memory>

namespace common {
namespace {

// Assembles the word lowest byte first, so the result does not depend on the host's byte order.
int32_t Word(const unsigned char* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

bool ReadFFHeader(const std::string& path, FFheader& h, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail("cannot be opened");
    unsigned char bytes[36];
    size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    // 20 bytes are enough for the older form; the 36 the current form needs are checked only once
    // the first word shows that form.
    if (got < 20) return fail("too short for an FF header");
    h = FFheader{};
    int32_t first = Word(bytes);
    if (first > 0) {  // older form: rows, cols, log2 frames, first frame, camera
        int32_t w = Word(bytes + 8);
        h.olderForm = true;
        h.rows = first;
        h.cols = Word(bytes + 4);
        // For example, w = 8 gives 256; a w outside 0..16 gives 0, so the shift never leaves the
        // int range.
        h.framesPerBlock = (w >= 0 && w <= 16) ? (1 << w) : 0;
        h.firstFrame = Word(bytes + 12);
        h.camera = Word(bytes + 16);
        h.frameRate = 29.97;
        h.planesOffset = 20;
        return true;
    }
    // Both -1 and 0 are accepted as current-form versions.
    if (got < 36) return fail("too short for an FF header");
    if (first < -1) return fail("unknown FF header version " + std::to_string(first));
    h.rows = Word(bytes + 4);
    h.cols = Word(bytes + 8);
    h.framesPerBlock = Word(bytes + 12);
    h.firstFrame = Word(bytes + 16);
    h.camera = Word(bytes + 20);
    h.decimation = Word(bytes + 24);
    h.interleave = Word(bytes + 28);
    h.frameRate = Word(bytes + 32) / 1000.0;
    h.planesOffset = 36;
    return true;
}

}  // namespace common
