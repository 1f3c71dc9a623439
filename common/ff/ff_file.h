#pragma once
// FF files: one block of one camera's frames, compressed into four byte planes
// (common/ff/ff_compression.h makes them). The layout is drawn in ff_file.cpp.
//
// Names: "FF_%06li_%04li%02li%02li_%02li%02li%02li_%03li_%07li.bin" (camera, UT date and time
// of the block's first frame with milliseconds, first frame number; 41 characters) and an
// older 37-character form with a three-digit camera and no underscore after "FF". The camera,
// first frame and start time of a file are always those of its name.
//
// Reader codes (MTPcompression_UChar_FileRead and MTPcompression_UChar_FileValidity):
//   0 good, 1 cannot be opened, 2 rows, 3 cols, 4 frames per block, 5 first frame word missing,
//   6 camera word missing or (validity check) differing from the name, 7 decimation,
//   8 interleave, 9 frame rate, 10 version, 11 too short or size not matching rows and cols.
// The full reader renames a bad file from ".bin" to ".bad" (except for code 1); the validity
// check never renames.
#include <cstdint>
#include <optional>
#include <string>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_names.h"

namespace common::ff {

// UT now, split to the millisecond.
void SystemTimeUTC(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                   int32_t* second, int32_t* millisecond);

// Builds, from the current UT, the path (state folder + name) and bare name of a block that
// starts now with the given frame number, into state->path and state->name.
void MTPcompression_UChar_FilenameBuild(FFcompressionState* state, int32_t frameNumber);

// Parses the name part of a path: from the character before its last 'F' to the end of the
// extension after its last '.'. A name of length other than 37 or 41 (also a path without '.'
// or 'F') ends the program with exit code 1; a name of the right length that ParseFFName does
// not accept gives every field 0.
void MTPcompression_UChar_FilenameParse(const char* path, int32_t* year, int32_t* month, int32_t* day,
                                        int32_t* hour, int32_t* minute, int32_t* second,
                                        int32_t* millisecond, int32_t* camera, int32_t* firstFrame);

constexpr int FFwriteDone = 0;     // the file is complete on disk: hand its name on
constexpr int FFwriteFailed = 1;   // short write, full disk or failed close: the partial file is
                                   // removed, the block is dropped; do not hand the name on
constexpr int FFwriteNoBlock = 2;  // no finished block was waiting

// Writes the oldest finished block waiting in the record (from its own planes, path and name)
// and releases its product set. On FFwriteDone, *writtenName (when given) receives the bare
// name written. The block is written under FFtemporaryPath of its path and renamed to its name
// only after the checked close, so a program killed during the write never leaves a cut-short
// file under an FF name. A file that cannot be created ends the program (exit code 1).
int MTPcompression_UChar_FileWrite(FFcompressionState* state, std::string* writtenName = nullptr);

// The same write for programs that must go on after any failure (a capture stops in order and
// keeps its night): a file that cannot be created is FFwriteFailed too, its block dropped, with
// *cannotCreate set (when given). *error (when given) receives the reason of a failure.
int WriteOldestFFBlock(FFcompressionState* state, std::string* writtenName, std::string* error,
                       bool* cannotCreate = nullptr);

// Writes the planes of a record read from a file (and perhaps changed: re-based, joined) as the
// FF file at path, with the record's header values and the camera and first frame of the path's
// name (41 or 37 characters; another length ends the program, as the name parser does). Written
// under FFtemporaryPath and renamed when complete. False, with the reason in *error and no
// partial file left, when it cannot be created or written.
bool WriteFFrecord(const std::string& path, const FFcompressionState& state, std::string* error = nullptr);

// The name in the same folder that a block is written under before it takes its own name
// (path + ".tmp": no "*.bin" listing offers it).
std::string FFtemporaryPath(const std::string& path);

// The bare name the next MTPcompression_UChar_FileWrite will write ("" when none waits).
// Meant for the writer thread's log line before it writes.
std::string MTPcompression_UChar_NextWriteName(const FFcompressionState* state);

// Validates and loads an FF file into a work record (set up anew for its size). Returns the
// code above; after 0 the record holds the header values, folder, path, name, the planes, the
// global mean and sigma and the frame index.
int32_t MTPcompression_UChar_FileRead(const char* path, FFcompressionState* state);

// Validates an FF file's size, name and header without loading or renaming it.
int32_t MTPcompression_UChar_FileValidity(const char* path);

}  // namespace common::ff
