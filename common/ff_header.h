#pragma once
// Non-fatal reading of an FF file's header, for programs that only need to know what a file
// holds (the stand-in detector) or one of its planes (a capture program's detection display),
// and must never rename or end on a file they cannot use. The full reader with its codes and
// the ".bad" rename stays MTPcompression_UChar_FileRead.
#include <cstdint>
#include <string>

namespace common {

struct FFheader {
    bool olderForm = false;      // the 20-byte header (rows first, 2^w frames)
    int32_t rows = 0, cols = 0;
    int32_t framesPerBlock = 0;  // older form: 2^w, or 0 when w is outside 0..16
    int32_t firstFrame = 0;
    int32_t camera = 0;
    int32_t decimation = 1, interleave = 0;
    double frameRate = 0.0;      // older form: 29.97
    int64_t planesOffset = 0;    // where the maxpixel plane starts: 20 or 36
};

// Reads the header of the FF file at path. False, with the file and what is wrong in *error,
// when the file cannot be opened, is too short for its header, or has an unknown header version.
bool ReadFFHeader(const std::string& path, FFheader& header, std::string* error = nullptr);

}  // namespace common
