// FF files: writer, full reader and header-only validity check.
//
// Layout (every integer 32-bit little-endian two's complement; R = rows, C = cols):
//
//   offset  field                      written            accepted when read
//   ------  -------------------------  -----------------  ----------------------------------
//        0  version                    -1                 -1 or 0 (above 0: older form below)
//        4  rows R                     frame rows         1..32767
//        8  cols C                     frame columns      1..32767
//       12  frames per block N         8..256             8..256 (a larger N is code 4)
//       16  first frame number         as in the name     any; a difference is only warned
//       20  camera number              as in the name     any; full reader warns, check fails
//       24  decimation factor          from the set-up    1..128
//       28  interleave flag            from the set-up    0..2
//       32  frame rate x 1000          truncated          reader: 0 < Hz <= 10000;
//                                                         check: 0..10,000,000 as stored
//       36  maxpixel  R x C bytes      row-major, top row first
//   36+RC   maxframe  R x C bytes      0..N-1
//   36+2RC  avepixel  R x C bytes
//   36+3RC  stdpixel  R x C bytes
//   36+4RC  end of file: the size is exactly 36 + 4 R C (computed in 64 bits)
//
//   Older form, read only (20 bytes): R (> 0, also the form marker), C, log2 N (0 or less
//   gives 1; above 16 is code 4), first frame, camera; then the four planes, size 20 + 4 R C.
//   It implies decimation 1, interleave 1 and 29.970 Hz (stored as 29970).
//
// The camera, first frame and time of a file come from its name, never from its header.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/ff_file.h"
#include "platform/os/fatal.h"
#include "platform/os/files.h"

namespace {

// Second line of each error report: the file's path, indented under the message.
void PrintPathLine(const char* path) { std::printf("           %s\n", path); }

// Builds the word lowest byte first, so the result does not depend on the host's byte order; false
// on a short read, leaving *value untouched.
bool ReadWord(std::FILE* file, int32_t* value) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4) return false;
    uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    *value = static_cast<int32_t>(word);
    return true;
}

// Inverse of ReadWord: stores the word's bytes, lowest first, into out[0..3].
void PutWord(unsigned char* out, int32_t value) {
    auto word = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
}

// A bad file gets ".bad" in place of its extension, so that a listing of "*.bin" no longer
// offers it. An older ".bad" file of that name is never replaced: the file then keeps its name,
// as it does when the rename fails.
void MarkBad(const char* path) {
    // For example "/data/FF_x.bin" becomes "/data/FF_x.bad"; only the last extension is replaced.
    std::filesystem::path bad(path);
    bad.replace_extension(".bad");
    std::string error;
    bool taken = false;
    // taken reports that the target name exists already; an early return means the rename
    // succeeded and nothing is printed.
    if (os::RenameFileNoReplace(path, bad.string(), &error, &taken)) return;
    if (taken)
        std::printf("WARNING ===> %s is kept under its name: %s exists already\n", path, bad.c_str());
    else
        std::printf("WARNING ===> Could not rename %s to %s: %s\n", path, bad.c_str(), error.c_str());
}

// Frames per block of the older header: 2 to the power of the word, 1 for 0 or less. A word
// above 16 cannot give a valid count; it yields a value past the range (never shifts by it).
int64_t OlderFormFrames(int32_t log2Frames) {
    // For example, 3 gives 8 and 8 gives 256, while 20 gives 2^20, which callers reject; the cap
    // at 30 keeps the shift inside int64 and any capped value far above 256.
    if (log2Frames <= 0) return 1;
    return int64_t{1} << std::min(log2Frames, 30);
}

// Used only to print a frame count with %d; counts above INT32_MAX print as INT32_MAX.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

// Claims the waiting product set with the lowest block number by moving it from Waiting to
// Writing. If another thread changes that set's stage between the scan and the compare-exchange,
// the exchange fails and the scan starts over. Returns null when no set is waiting. The caller
// holds the claimed set until it stores another stage.
FFproducts* TakeOldestWaiting(FFcompressionState* state) {
    for (;;) {
        FFproducts* oldest = nullptr;
        for (FFproducts& set : state->products)
            if (set.stage.load(std::memory_order_acquire) == FFproductsWaiting &&
                (oldest == nullptr || set.block < oldest->block))
                oldest = &set;
        if (oldest == nullptr) return nullptr;
        int expected = FFproductsWaiting;
        if (oldest->stage.compare_exchange_strong(expected, FFproductsWriting, std::memory_order_acq_rel))
            return oldest;
    }
}

// Writes header and planes; false on any short write, flush, sync or close failure.
bool WritePlanes(std::FILE* file, const FFcompressionState* state, const uint8_t* const planes[4], int32_t camera,
                 int32_t firstFrame) {
    unsigned char header[36];
    // The frame rate is stored as rate x 1000 cut toward zero, so 25.0 Hz becomes 25000.
    int32_t words[9] = {state->version,    state->rows,       state->cols,
                        state->framesPerBlock, firstFrame,    camera,
                        state->decimation, state->interleave, static_cast<int32_t>(state->frameRate * 1000.0)};
    for (int k = 0; k < 9; ++k) PutWord(header + 4 * k, words[k]);
    size_t plane = static_cast<size_t>(state->rows) * static_cast<size_t>(state->cols);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    for (int k = 0; k < 4; ++k) ok = ok && std::fwrite(planes[k], 1, plane, file) == plane;
    // Flush and fsync run even after a failed write, because their calls come before "&& ok". The
    // fsync puts the data on disk before the caller renames the file into place.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    return ok;
}

// Writes a claimed product set's four planes in file order: maxpixel, maxframe, avepixel,
// stdpixel.
bool WriteBlock(std::FILE* file, const FFcompressionState* state, const FFproducts& set, int32_t camera,
                int32_t firstFrame) {
    const uint8_t* const planes[4] = {set.maxpixel, set.maxframe, set.avepixel, set.stdpixel};
    return WritePlanes(file, state, planes, camera, firstFrame);
}

}  // namespace

// Every write goes to this name first and is renamed to the final path only when complete.
std::string FFtemporaryPath(const std::string& path) { return path + ".tmp"; }

// Makes the same choice as TakeOldestWaiting but does not claim the set, so another thread may
// take that block first. Returns an empty string when no set waits.
std::string MTPcompression_UChar_NextWriteName(const FFcompressionState* state) {
    const FFproducts* oldest = nullptr;
    for (const FFproducts& set : state->products)
        if (set.stage.load(std::memory_order_acquire) == FFproductsWaiting &&
            (oldest == nullptr || set.block < oldest->block))
            oldest = &set;
    return oldest != nullptr ? std::string(oldest->name) : std::string();
}

namespace common {

// Writes the oldest waiting block to its path through a temporary file. Every exit after the claim
// returns the set to Free, so a failed block is dropped rather than retried. Returns
// FFwriteNoBlock when nothing waits; *cannotCreate becomes true only when the temporary file could
// not be made.
int WriteOldestFFBlock(FFcompressionState* state, std::string* writtenName, std::string* error,
                       bool* cannotCreate) {
    if (cannotCreate != nullptr) *cannotCreate = false;
    FFproducts* set = TakeOldestWaiting(state);
    if (set == nullptr) return FFwriteNoBlock;

    // The header's camera and first frame come from the block's path name; the parsed date and
    // time are not used here.
    int32_t year, month, day, hour, minute, second, millisecond, camera, firstFrame;
    MTPcompression_UChar_FilenameParse(set->path, &year, &month, &day, &hour, &minute, &second, &millisecond, &camera,
                                       &firstFrame);
    const std::string temporary = FFtemporaryPath(set->path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = "cannot create " + temporary + ": " + std::strerror(errno);
        if (cannotCreate != nullptr) *cannotCreate = true;
        set->stage.store(FFproductsFree, std::memory_order_release);
        return FFwriteFailed;
    }
    // errno is cleared and then saved right after the write, so fclose cannot overwrite the cause.
    // EIO is reported when no call set errno, as with a short fwrite.
    errno = 0;
    bool ok = WriteBlock(file, state, *set, camera, firstFrame);
    int writeErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok && writeErrno == 0) writeErrno = errno;
    std::string reason = ok ? "" : std::strerror(writeErrno != 0 ? writeErrno : EIO);
    // The rename happens only after a complete, synced and closed write, so the final name never
    // holds a partial block; a failed rename puts its message in reason.
    if (ok && !os::RenameFile(temporary, set->path, &reason)) ok = false;
    if (!ok) {
        // A partial file must never reach the detector or a later reader.
        os::RemoveFile(temporary);
        std::printf("ERROR ===> Could not write FF file (%s), partial file removed in MTPcompression_UChar_FileWrite\n",
                    reason.c_str());
        PrintPathLine(set->path);
        std::fflush(stdout);
        if (error != nullptr) *error = "write of " + std::string(set->path) + " failed: " + reason;
        set->stage.store(FFproductsFree, std::memory_order_release);
        return FFwriteFailed;
    }
    // The name is copied before the store to Free; after that store the set is no longer this
    // function's to read.
    if (writtenName != nullptr) *writtenName = set->name;
    set->stage.store(FFproductsFree, std::memory_order_release);
    return FFwriteDone;
}

}  // namespace common

// Writes one block and ends the program when the block's temporary file cannot be created; every
// other failure is returned as the code.
int MTPcompression_UChar_FileWrite(FFcompressionState* state, std::string* writtenName) {
    // The name is taken before the write: a failed create releases the block's set.
    const std::string path = std::string(state->folder) + MTPcompression_UChar_NextWriteName(state);
    bool cannotCreate = false;
    const int code = common::WriteOldestFFBlock(state, writtenName, nullptr, &cannotCreate);
    if (cannotCreate) {
        char message[FFpathSize + 64];
        std::snprintf(message, sizeof message, " Cannot open output file %s for writing \n", path.c_str());
        os::FatalExit(message, 1, 10.0);
    }
    return code;
}

// Writes a whole state's planes to path with the same temporary-file, fsync and rename steps as
// WriteOldestFFBlock, but with no product sets and no program exit. Returns false with the reason
// in *error.
bool WriteFFrecord(const std::string& path, const FFcompressionState& state, std::string* error) {
    int32_t year, month, day, hour, minute, second, millisecond, camera, firstFrame;
    MTPcompression_UChar_FilenameParse(path.c_str(), &year, &month, &day, &hour, &minute, &second, &millisecond,
                                       &camera, &firstFrame);
    const std::string temporary = FFtemporaryPath(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    const uint8_t* const planes[4] = {state.maxpixel, state.maxframe, state.avepixel, state.stdpixel};
    bool ok = WritePlanes(file, &state, planes, camera, firstFrame);
    int writeErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok && writeErrno == 0) writeErrno = errno;
    std::string reason = ok ? "" : std::strerror(writeErrno != 0 ? writeErrno : EIO);
    if (ok && !os::RenameFile(temporary, path, &reason)) ok = false;
    if (!ok) {
        os::RemoveFile(temporary);
        if (error != nullptr) *error = "cannot write " + path + ": " + reason;
    }
    return ok;
}

// Reads a whole FF file into state and checks its header against the layout above. Returns 0 on
// success. Each other failure returns its code (2 rows, 3 cols, 4 frames, 7 decimation, 8
// interleave, 9 rate, 10 version, 11 size) and renames the file to ".bad". A file whose size
// cannot be taken or that cannot be opened returns 1 and keeps its name.
int32_t MTPcompression_UChar_FileRead(const char* path, FFcompressionState* state) {
    std::FILE* file = nullptr;
    // Every coded failure goes through here: it closes the file if it is open and marks the file
    // bad.
    auto fail = [&](int32_t code) {
        std::fflush(stdout);
        if (file != nullptr) std::fclose(file);
        MarkBad(path);
        return code;
    };

    // A negative size means the size could not be taken; the file is then not opened, and the call
    // returns 1.
    int64_t size = os::FileSize(path);
    // Fewer than 12 bytes cannot hold even the first three words of the current form.
    if (size >= 0 && size < 12) {
        std::printf("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileRead\n", static_cast<int>(size));
        PrintPathLine(path);
        return fail(11);
    }
    if (size >= 0) file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("ERROR ===> Cannot open file %s for reading \n", path);
        std::fflush(stdout);
        return 1;
    }

    int32_t first = 0, rows = 0, cols = 0;
    bool headerOk = ReadWord(file, &first);
    // The version is checked before the size, so an unknown version gives code 10 even when the
    // size is also wrong.
    if (headerOk && first < -1) {
        std::printf(" FFversion = %d header read NOT implemented in MTPcompression_UChar_FileRead\n", first);
        return fail(10);
    }
    // A positive first word is the older form's row count, so it serves both as the form marker
    // and as R.
    bool older = first > 0;
    if (older) {
        rows = first;
        headerOk = headerOk && ReadWord(file, &cols);
    } else {
        headerOk = headerOk && ReadWord(file, &rows) && ReadWord(file, &cols);
    }
    if (!headerOk) {  // shorter than its size said: it changed under us
        std::printf("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileRead\n", static_cast<int>(size));
        PrintPathLine(path);
        return fail(11);
    }
    if (rows < 1 || rows > 32767) {
        std::printf("ERROR ===> Number of row %d outside valid range [1,32767] in MTPcompression_UChar_FileRead\n", rows);
        PrintPathLine(path);
        return fail(2);
    }
    if (cols < 1 || cols > 32767) {
        std::printf("ERROR ===> Number of cols %d outside valid range [1,32767] in MTPcompression_UChar_FileRead\n", cols);
        PrintPathLine(path);
        return fail(3);
    }
    // For example, 480 x 640 gives 4 x 307200 + 36 = 1228836 bytes. The product is taken in 64
    // bits because R x C x 4 can reach about 4.3e9.
    int64_t expected = int64_t{cols} * rows * 4 + (older ? 20 : 36);
    if (size != expected) {
        std::printf("ERROR ===> Number of bytes %ld should be %ld in MTPcompression_UChar_FileRead\n",
                    static_cast<long>(size), static_cast<long>(expected));
        PrintPathLine(path);
        return fail(11);
    }

    int32_t year, month, day, hour, minute, second, millisecond, nameCamera, nameFirstFrame;
    MTPcompression_UChar_FilenameParse(path, &year, &month, &day, &hour, &minute, &second, &millisecond, &nameCamera,
                                       &nameFirstFrame);

    // These defaults are the values the older form implies, since its header has no such words.
    int32_t headerFirstFrame = 0, headerCamera = 0, decimation = 1, interleave = 1, rateWord = 29970;
    int64_t frames = 0;
    if (older) {
        int32_t log2Frames = 0;
        // The exact size check above means these words are present, so the read results are not
        // tested.
        ReadWord(file, &log2Frames);
        ReadWord(file, &headerFirstFrame);
        ReadWord(file, &headerCamera);
        frames = OlderFormFrames(log2Frames);
    } else {
        int32_t framesWord = 0;
        ReadWord(file, &framesWord);
        ReadWord(file, &headerFirstFrame);
        ReadWord(file, &headerCamera);
        ReadWord(file, &decimation);
        ReadWord(file, &interleave);
        ReadWord(file, &rateWord);
        frames = framesWord;
    }
    // For example, a stored 25000 gives 25.0 Hz.
    double frameRate = rateWord / 1000.0;

    // The set-up takes at most 256 frames: a larger count is this file's fault, not a reason
    // to end the program, so it fails here like any other bad count.
    if (frames < 8 || frames > 256) {
        std::printf("ERROR ===> Number of frames %d outside valid range [8,65535] in MTPcompression_UChar_FileRead\n",
                    ClampToInt32(frames));
        PrintPathLine(path);
        return fail(4);
    }
    // Header mismatches only warn here; the values from the name are the ones used below.
    if (headerFirstFrame != nameFirstFrame) {
        std::printf("WARNING ===> First frame# %d in header does not match filename %d MTPcompression_UChar_FileRead\n",
                    headerFirstFrame, nameFirstFrame);
        std::printf("             %s\n", path);
    }
    if (headerCamera != nameCamera) {
        std::printf("WARNING ===> Camera# %d in header does not match filename %d MTPcompression_UChar_FileRead\n",
                    headerCamera, nameCamera);
        std::printf("             %s\n", path);
    }
    if (decimation < 1 || decimation > 128) {
        std::printf("ERROR ===> Decimation factor %d outside valid range [1,128] MTPcompression_UChar_FileRead\n",
                    decimation);
        PrintPathLine(path);
        return fail(7);
    }
    if (interleave < 0 || interleave > 2) {
        std::printf("ERROR ===> Interleave flag %d outside valid range [0,2] MTPcompression_UChar_FileRead\n",
                    interleave);
        PrintPathLine(path);
        return fail(8);
    }
    // The stored word is an integer, so this rejects zero and negative rates as well as rates
    // above 10000 Hz.
    if (!(frameRate > 0.0) || frameRate > 10000.0) {
        std::printf("ERROR ===> Frame rate %lf outside valid range [0,10000] in MTPcompression_UChar_FileRead\n",
                    frameRate);
        PrintPathLine(path);
        return fail(9);
    }

    // The folder is everything before the name's first 'F' (the parse above proved it is there).
    std::string text(path);
    // rfind finds the last 'F' in the path, which is the name's second 'F' when an FF name ends
    // the path; one position back is its first 'F'. The length runs 4 past the '.', through "bin":
    // 41 for the current form and 37 for the older one.
    size_t nameStart = text.rfind('F') - 1;
    size_t nameLength = text.rfind('.') - nameStart + 4;
    std::string folder = text.substr(0, nameStart);
    std::string name = text.substr(nameStart, nameLength);

    // Buffers are sized from the header, but the camera comes from the name; the path, name and
    // first frame are written after this call.
    MTPcompression_UChar_MemSetup(rows, cols, static_cast<int32_t>(frames), nameCamera, decimation, interleave,
                                  frameRate, folder.c_str(), state);
    std::snprintf(state->path, sizeof state->path, "%s", path);
    std::snprintf(state->name, sizeof state->name, "%s", name.c_str());
    state->firstFrame = nameFirstFrame;

    // Each plane is R x C bytes, read straight into the state's buffer in file order.
    size_t plane = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    for (uint8_t* p : {state->maxpixel, state->maxframe, state->avepixel, state->stdpixel}) {
        if (std::fread(p, 1, plane, file) != plane) {  // shrank since its size was taken
            std::printf("ERROR ===> Number of bytes %ld should be %ld in MTPcompression_UChar_FileRead\n",
                        static_cast<long>(os::FileSize(path)), static_cast<long>(expected));
            PrintPathLine(path);
            return fail(11);
        }
    }
    std::fclose(file);
    // These are called only after all four planes have been read in and the file is closed.
    MTPcompression_UChar_GlobalMean(state);
    MTPcompression_UChar_GlobalSigma(state);
    MTPcompression_UChar_FrameIndex(state);
    std::fflush(stdout);
    return 0;
}

// Checks only an FF file's header and size, without reading planes, renaming the file or setting
// up state. Returns 0 when valid; otherwise it prints the path and returns the code of the first
// failing word, as the reader does. Unlike the reader, a camera that differs from the name fails
// with 6, the frame count may reach 65535, and the rate is checked as the stored word.
int32_t MTPcompression_UChar_FileValidity(const char* path) {
    std::FILE* file = nullptr;
    auto fail = [&](int32_t code) {
        PrintPathLine(path);
        std::fflush(stdout);
        if (file != nullptr) std::fclose(file);
        return code;
    };

    int64_t size = os::FileSize(path);
    // 20 bytes is the older header, so a shorter file cannot be either form.
    if (size >= 0 && size < 20) {
        std::printf("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileValidity\n", static_cast<int>(size));
        return fail(11);
    }
    // When the size cannot be taken, file stays null and the result is code 1.
    if (size >= 0) file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("ERROR ===> Could not open FF file\n");
        return fail(1);
    }

    int32_t year, month, day, hour, minute, second, millisecond, nameCamera, nameFirstFrame;
    MTPcompression_UChar_FilenameParse(path, &year, &month, &day, &hour, &minute, &second, &millisecond, &nameCamera,
                                       &nameFirstFrame);

    int32_t first = 0, rows = 0, cols = 0;
    // Each header word has its own read check and code, so a file cut off inside the header
    // reports the word it lost.
    if (!ReadWord(file, &first)) {
        std::printf("ERROR ===> Could not read version number header line\n");
        return fail(10);
    }
    if (first < -1) {
        std::printf("ERROR ===> FF file version number %d not implemented in MTPcompression_UChar_FileValidity\n", first);
        return fail(10);
    }
    bool older = first > 0;
    if (older) {
        rows = first;
    } else if (!ReadWord(file, &rows)) {
        std::printf("ERROR ===> Could not read number of rows line\n");
        return fail(2);
    }
    if (rows < 1 || rows > 32767) {
        std::printf("ERROR ===> Number of rows %d outside valid range [0,32768] in MTPcompression_UChar_FileValidity\n",
                    rows);
        return fail(2);
    }
    if (!ReadWord(file, &cols)) {
        std::printf("ERROR ===> Could not read number of cols line\n");
        return fail(3);
    }
    if (cols < 1 || cols > 32767) {
        std::printf("ERROR ===> Number of cols %d outside valid range [0,32768] in MTPcompression_UChar_FileValidity\n",
                    cols);
        return fail(3);
    }
    // The size is checked after rows and cols but before the other words, so a wrong-sized file
    // that also has a bad frame count reports 11.
    int64_t expected = int64_t{cols} * rows * 4 + (older ? 20 : 36);
    if (size != expected) {
        std::printf("ERROR ===> Total number of bytes %" PRId64 " not correct in MTPcompression_UChar_FileValidity\n",
                    expected);
        return fail(11);
    }
    int32_t framesWord = 0;
    if (!ReadWord(file, &framesWord)) {
        std::printf("ERROR ===> Could not read number of frames line\n");
        return fail(4);
    }
    // In the older form this word is log2 N.
    int64_t frames = older ? OlderFormFrames(framesWord) : framesWord;
    if (frames < 8 || frames > 65535) {
        std::printf("ERROR ===> Number of frames %d outside valid range [8,256] in MTPcompression_UChar_FileValidity\n",
                    ClampToInt32(frames));
        return fail(4);
    }
    int32_t headerFirstFrame = 0;
    if (!ReadWord(file, &headerFirstFrame)) {
        std::printf("ERROR ===> Could not read first frame line\n");
        return fail(5);
    }
    // A first-frame mismatch only warns, while a camera mismatch fails below.
    if (headerFirstFrame != nameFirstFrame) {
        std::printf(
            "WARNING ===> First frame# %d in header does not match filename %d MTPcompression_UChar_FileValidity\n",
            headerFirstFrame, nameFirstFrame);
        std::printf("             %s\n", path);
    }
    int32_t headerCamera = 0;
    if (!ReadWord(file, &headerCamera)) {
        std::printf("ERROR ===> Could not read camera number line\n");
        return fail(6);
    }
    if (headerCamera != nameCamera) {
        std::printf("ERROR ===> Camera# %d in header does not match filename %d MTPcompression_UChar_FileValidity\n",
                    headerCamera, nameCamera);
        return fail(6);
    }
    // The older form has no decimation, interleave or rate words, so its check ends at the camera.
    if (!older) {
        int32_t decimation = 0, interleave = 0, rateWord = 0;
        if (!ReadWord(file, &decimation)) {
            std::printf("ERROR ===> Could not read decimation line\n");
            return fail(7);
        }
        if (decimation < 1 || decimation > 128) {
            std::printf("ERROR ===> Decimation factor %d outside valid range [1,128] MTPcompression_UChar_FileValidity\n",
                        decimation);
            return fail(7);
        }
        if (!ReadWord(file, &interleave)) {
            std::printf("ERROR ===> Could not read interleave line\n");
            return fail(8);
        }
        if (interleave < 0 || interleave > 2) {
            std::printf("ERROR ===> Interleave flag %d outside valid range [0,2] MTPcompression_UChar_FileValidity\n",
                        interleave);
            return fail(8);
        }
        if (!ReadWord(file, &rateWord)) {
            std::printf("ERROR ===> Could not read frame rate line\n");
            return fail(9);
        }
        // The stored word is rate x 1000, so 10,000,000 means 10000 Hz.
        if (rateWord < 0 || rateWord > 10000000) {
            std::printf("ERROR ===> Frame rate %lf outside valid range [0,10000] in MTPcompression_UChar_FileValidity\n",
                        rateWord / 1000.0);
            return fail(9);
        }
    }
    std::fclose(file);
    std::fflush(stdout);
    return 0;
}
