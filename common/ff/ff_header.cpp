/*
 * Decodes the first 36 bytes of an FF file into an FFheader. A positive first word marks the older
 * 20-byte form, whose fixed decimation, interleave and rate are filled in during decoding. The
 * count of words actually read is kept, so Has can tell a missing word from a bad value.
 * ReadFFHeaderFrom decodes from an already open stream. ReadFFHeader opens a path and accepts only
 * a complete header with version -1 or above.
 */
#include "common/ff/ff_header.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace common::ff {

namespace {

constexpr size_t kHeaderBytes = 36;

// Assembles four bytes low byte first, so FF FF FF FF gives -1.
int32_t Word(const unsigned char* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

// Newer form: field k is word k+1, after the version. Older form: field k is word k, because word
// 0 is the row count; fields from Decimation onward are always present, as decoding sets them.
bool FFheader::Has(FFfield field) const {
    const int index = static_cast<int>(field);
    if (olderForm) return index >= static_cast<int>(FFfield::Decimation) || index < wordsPresent;
    return index + 1 < wordsPresent;
}

// For example, 3 gives 8 and 8 gives 256. Values of 31 or more give INT32_MAX, since 1 << 31
// overflows int32_t.
int32_t OlderFormFramesPerBlock(int32_t log2Frames) {
    if (log2Frames <= 0) return 1;
    if (log2Frames >= 31) return INT32_MAX;
    return int32_t{1} << log2Frames;
}

FFheader DecodeFFHeader(const unsigned char* bytes, size_t count) {
    FFheader h;
    // Fewer than four bytes gives a default-constructed header.
    if (count < 4) return h;
    h.version = Word(bytes);
    h.olderForm = h.version > 0;
    const int formWords = h.olderForm ? 5 : 9;
    h.wordsPresent = static_cast<int>(std::min<size_t>(count / 4, formWords));
    auto word = [&](int index) { return index < h.wordsPresent ? Word(bytes + 4 * index) : 0; };
    if (h.olderForm) {
        h.rows = h.version;
        h.cols = word(1);
        // A missing log2 word gives 0, not the 1 that a stored 0 would give.
        h.framesPerBlock = h.wordsPresent > 2 ? OlderFormFramesPerBlock(word(2)) : 0;
        h.firstFrame = word(3);
        h.camera = word(4);
        h.decimation = 1;
        h.interleave = 1;
        h.frameRateWord = 29970;
        h.planesOffset = 20;
    } else {
        h.rows = word(1);
        h.cols = word(2);
        h.framesPerBlock = word(3);
        h.firstFrame = word(4);
        h.camera = word(5);
        h.decimation = word(6);
        h.interleave = word(7);
        h.frameRateWord = word(8);
        h.planesOffset = 36;
    }
    // Derived for both forms; for example, the older form's 29970 gives 29.97 Hz.
    h.frameRate = h.frameRateWord / 1000.0;
    return h;
}

FFheader ReadFFHeaderFrom(std::FILE* file) {
    unsigned char bytes[kHeaderBytes];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    return DecodeFFHeader(bytes, got);
}

bool ReadFFHeader(const std::string& path, FFheader& h, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    // The unique_ptr closes the stream on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail("cannot be opened");
    FFheader read = ReadFFHeaderFrom(file.get());
    if (!read.Complete()) return fail("too short for an FF header");
    if (read.version < -1) return fail("unknown FF header version " + std::to_string(read.version));
    h = read;
    return true;
}

}  // namespace common::ff
