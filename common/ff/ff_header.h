#pragma once
// An FF file's header, decoded in this one place for every reader: the full reader and the
// header-only check (common/ff/ff_file.cpp), which keep their own range checks, messages and codes,
// and the programs that only need to know what a file holds (the stand-in detector, a capture
// program's detection display), which must never rename or end on a file they cannot use.
//
// Two forms, little-endian 32-bit words (the whole file is drawn in common/ff/ff_file.cpp):
//   written form, 36 bytes: version (-1, or 0), rows, cols, frames per block, first frame,
//     camera, decimation, interleave, frame rate x 1000;
//   older form, 20 bytes: rows (above 0, which also marks the form), cols, log2 of the frames
//     per block, first frame, camera; decimation 1, interleave 1 and 29.970 Hz are implied.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace common::ff {

// The header's fields in the order of their words (the written form has the version before).
enum class FFfield { Rows, Cols, Frames, FirstFrame, Camera, Decimation, Interleave, FrameRate };

struct FFheader {
    int32_t version = 0;     // the first word: -1 or 0 for the written form, below -1 unknown;
                             // above 0 it is the rows of the older form
    bool olderForm = false;  // the 20-byte header (rows first, 2^w frames)
    int32_t rows = 0, cols = 0;
    int32_t framesPerBlock = 0;  // older form: OlderFormFramesPerBlock of its word
    int32_t firstFrame = 0;
    int32_t camera = 0;
    int32_t decimation = 0, interleave = 0;
    int32_t frameRateWord = 0;  // frame rate x 1000 as stored (older form: 29970)
    double frameRate = 0.0;     // frameRateWord / 1000
    int64_t planesOffset = 0;   // where the maxpixel plane starts: 20 or 36
    int wordsPresent = 0;       // how many of the header's words the bytes held; a field whose
                                // word is missing is 0

    // True when the field's word was among the bytes (the older form's implied fields always are).
    bool Has(FFfield field) const;
    // True when every word of the header's form was there.
    bool Complete() const { return wordsPresent == (olderForm ? 5 : 9); }
};

// Frames per block of the older form from its log2 word: 2 to that power, 1 for a word of 0 or
// less, and INT32_MAX (no 32-bit count holds it) for a word of 31 or more.
int32_t OlderFormFramesPerBlock(int32_t log2Frames);

// Decodes a header from the first `count` bytes of an FF file; bytes past the header are
// ignored and missing words leave their fields 0 (see wordsPresent). Never fails: what the
// values allow is the caller's to judge.
FFheader DecodeFFHeader(const unsigned char* bytes, size_t count);

// Reads up to the 36 header bytes at the file's position (its start) and decodes them; the
// position is then past what was read, not necessarily at planesOffset.
FFheader ReadFFHeaderFrom(std::FILE* file);

// Reads the header of the FF file at path. False, with the file and what is wrong in *error,
// when the file cannot be opened, is too short for its header, or has an unknown header version.
bool ReadFFHeader(const std::string& path, FFheader& header, std::string* error = nullptr);

}  // namespace common::ff
