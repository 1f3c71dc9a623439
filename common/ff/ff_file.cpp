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
//   gives 1; outside 3..8 for the reader and 3..15 for the check it is code 4), first frame,
//   camera; then the four planes, size 20 + 4 R C.
//   It implies decimation 1, interleave 1 and 29.970 Hz (stored as 29970).
//
// Both readers decode the header through common/ff_header (one decoding for every program)
// and keep their own range checks, messages and codes here.
//
// The camera, first frame and time of a file come from its name, never from its header.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/ff/ff_file.h"
#include "common/ff/ff_header.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/console.h"
#include "common/text/format.h"

namespace common::ff {

namespace {

// Puts the path on its own indented line under the message written just before it.
void PrintPathLine(const char* path) { os::ConsoleWrite(common::text::Format("           %s\n", path)); }

// The cast to uint32_t keeps the bit pattern, and the low byte goes first. For example, version -1
// becomes FF FF FF FF, and 36 becomes 24 00 00 00, as the little-endian two's complement layout
// requires.
void PutWord(unsigned char* out, int32_t value) {
    auto word = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
}

// A bad file gets ".bad" in place of its extension, so that a listing of "*.bin" no longer
// offers it. An older ".bad" file of that name is never replaced: the file then keeps its name,
// as it does when the rename fails.
void MarkBad(const char* path) {
    std::filesystem::path bad(path);
    // replace_extension swaps only the last extension, so "x.bin" becomes "x.bad". A path without
    // an extension gets ".bad" appended.
    bad.replace_extension(".bad");
    std::string error;
    bool taken = false;
    // The no-replace rename sets taken when the ".bad" name already exists, which lets the two
    // warnings below tell that case apart from any other rename failure.
    if (os::RenameFileNoReplace(path, bad.string(), &error, &taken)) return;
    if (taken)
        os::ConsoleWrite(
            common::text::Format("WARNING ===> %s is kept under its name: %s exists already\n", path, bad.c_str()));
    else
        os::ConsoleWrite(
            common::text::Format("WARNING ===> Could not rename %s to %s: %s\n", path, bad.c_str(), error.c_str()));
}

// Claims the waiting product set with the lowest block number by moving its stage from Waiting to
// Writing. If another thread claims that set between the scan and the exchange, the exchange fails
// and the scan starts over, so a set is handed to at most one writer. Returns null once no set is
// Waiting.
FFproducts* TakeOldestWaiting(FFcompressionState* state) {
    for (;;) {
        FFproducts* oldest = nullptr;
        for (FFproducts& set : state->products)
            if (set.stage.load(std::memory_order_acquire) == FFproductsWaiting &&
                (oldest == nullptr || set.block < oldest->block))
                oldest = &set;
        if (oldest == nullptr) return nullptr;
        // Declared inside the loop so each attempt starts from Waiting; a failed compare_exchange
        // overwrites expected with the stage it found.
        int expected = FFproductsWaiting;
        if (oldest->stage.compare_exchange_strong(expected, FFproductsWriting, std::memory_order_acq_rel))
            return oldest;
    }
}

// Writes header and planes; false on any short write, flush, sync or close failure.
bool WritePlanes(std::FILE* file, const FFcompressionState* state, const uint8_t* const planes[4], int32_t camera,
                 int32_t firstFrame) {
    unsigned char header[36];
    // The frame rate is stored times 1000 and truncated toward zero, so 25.0 Hz becomes 25000 and
    // 12.5 Hz becomes 12500.
    int32_t words[9] = {state->version,    state->rows,       state->cols,
                        state->framesPerBlock, firstFrame,    camera,
                        state->decimation, state->interleave, static_cast<int32_t>(state->frameRate * 1000.0)};
    for (int k = 0; k < 9; ++k) PutWord(header + 4 * k, words[k]);
    // R x C is computed in size_t, so one plane's byte count never passes through int.
    size_t plane = static_cast<size_t>(state->rows) * static_cast<size_t>(state->cols);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // The && short-circuits, so after one short write the remaining planes are not written at all.
    for (int k = 0; k < 4; ++k) ok = ok && std::fwrite(planes[k], 1, plane, file) == plane;
    // Flush and fsync run even when a write already failed, with ok on the right so they are not
    // skipped. The flush moves the stdio buffer to the kernel first, so fsync then covers every
    // byte before the caller renames the file into place.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    return ok;
}

bool WriteBlock(std::FILE* file, const FFcompressionState* state, const FFproducts& set, int32_t camera,
                int32_t firstFrame) {
    // The plane order here is the file order: maxpixel, maxframe, avepixel, stdpixel.
    const uint8_t* const planes[4] = {set.maxpixel, set.maxframe, set.avepixel, set.stdpixel};
    return WritePlanes(file, state, planes, camera, firstFrame);
}

}  // namespace

std::string FFtemporaryPath(const std::string& path) { return path + ".tmp"; }

// Runs the same oldest-waiting scan as TakeOldestWaiting but claims nothing. The name is only what
// the next write takes if no other thread claims that set first.
std::string MTPcompression_UChar_NextWriteName(const FFcompressionState* state) {
    const FFproducts* oldest = nullptr;
    for (const FFproducts& set : state->products)
        if (set.stage.load(std::memory_order_acquire) == FFproductsWaiting &&
            (oldest == nullptr || set.block < oldest->block))
            oldest = &set;
    return oldest != nullptr ? std::string(oldest->name) : std::string();
}

int WriteOldestFFBlock(FFcompressionState* state, std::string* writtenName, std::string* error,
                       bool* cannotCreate) {
    // Cleared on entry so a caller never sees a value left from an earlier call.
    if (cannotCreate != nullptr) *cannotCreate = false;
    FFproducts* set = TakeOldestWaiting(state);
    if (set == nullptr) return FFwriteNoBlock;

    // The header's camera and first frame come from the path's name; the parsed date and time
    // fields are not used here.
    int32_t year, month, day, hour, minute, second, millisecond, camera, firstFrame;
    MTPcompression_UChar_FilenameParse(set->path, &year, &month, &day, &hour, &minute, &second, &millisecond, &camera,
                                       &firstFrame);
    const std::string temporary = FFtemporaryPath(set->path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = "cannot create " + temporary + ": " + std::strerror(errno);
        if (cannotCreate != nullptr) *cannotCreate = true;
        // Every exit after a successful claim stores Free, so a set never stays in Writing.
        // Freeing the set drops the block; its planes are not kept for another try.
        set->stage.store(FFproductsFree, std::memory_order_release);
        return FFwriteFailed;
    }
    // Cleared so that an errno left over from earlier calls is not reported as the cause of this
    // write's failure.
    errno = 0;
    bool ok = WriteBlock(file, state, *set, camera, firstFrame);
    int writeErrno = errno;
    // fclose always runs, even after a failed write, so the stream is released. A close failure
    // fails the write as well.
    ok = std::fclose(file) == 0 && ok;
    // The reason prefers the errno from the write, flush or sync, then the one from fclose, and
    // falls back to EIO when neither call set one.
    if (!ok && writeErrno == 0) writeErrno = errno;
    std::string reason = ok ? "" : std::strerror(writeErrno != 0 ? writeErrno : EIO);
    // The rename happens only after a checked close. RenameFile puts its own reason into reason
    // when it fails.
    if (ok && !os::RenameFile(temporary, set->path, &reason)) ok = false;
    if (!ok) {
        // A partial file must never reach the detector or a later reader.
        os::RemoveFile(temporary);
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Could not write FF file (%s), partial file removed in MTPcompression_UChar_FileWrite\n",
            reason.c_str()));
        PrintPathLine(set->path);
        if (error != nullptr) *error = "write of " + std::string(set->path) + " failed: " + reason;
        set->stage.store(FFproductsFree, std::memory_order_release);
        return FFwriteFailed;
    }
    // The name is copied out before the set is freed, because a freed set may be reused for
    // another block.
    if (writtenName != nullptr) *writtenName = set->name;
    set->stage.store(FFproductsFree, std::memory_order_release);
    return FFwriteDone;
}

int MTPcompression_UChar_FileWrite(FFcompressionState* state, std::string* writtenName) {
    // The name is taken before the write: a failed create releases the block's set.
    const std::string path = std::string(state->folder) + MTPcompression_UChar_NextWriteName(state);
    bool cannotCreate = false;
    // No error text is requested. Only cannotCreate decides the fatal exit; any other failure
    // comes back as FFwriteFailed.
    const int code = WriteOldestFFBlock(state, writtenName, nullptr, &cannotCreate);
    if (cannotCreate) {
        // The buffer holds the path plus the fixed text. snprintf cuts a longer message short
        // instead of writing past the buffer.
        char message[FFpathSize + 64];
        std::snprintf(message, sizeof message, " Cannot open output file %s for writing \n", path.c_str());
        os::FatalExit(message, 1, 10.0);
    }
    return code;
}

// Uses the same temporary-file, checked-close and rename steps as WriteOldestFFBlock, but writes
// the record's own planes and claims no product set. Every header word except camera and first
// frame comes from the record.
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

// Checks run in this order: size, version, rows, cols, exact size, frames, decimation, interleave,
// frame rate. The first failure returns its code. Every failure goes through fail, which closes
// the stream and renames the file to ".bad". The one exception is code 1, which returns directly
// and leaves the name as it is.
int32_t MTPcompression_UChar_FileRead(const char* path, FFcompressionState* state) {
    std::FILE* file = nullptr;
    auto fail = [&](int32_t code) {
        if (file != nullptr) std::fclose(file);
        MarkBad(path);
        return code;
    };

    int64_t size = os::FileSize(path);
    // A negative size is not treated as short. It leaves file null, and the open failure below
    // returns code 1 without renaming. Twelve bytes hold the version, rows and cols words.
    if (size >= 0 && size < 12) {
        os::ConsoleWrite(
            common::text::Format("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileRead\n", static_cast<int>(size)));
        PrintPathLine(path);
        return fail(11);
    }
    if (size >= 0) file = std::fopen(path, "rb");
    if (file == nullptr) {
        os::ConsoleWrite(common::text::Format("ERROR ===> Cannot open file %s for reading \n", path));
        return 1;
    }

    // Reads up to 36 bytes. For an older-form file this runs 16 bytes into maxpixel, so the stream
    // must be repositioned before the planes are read.
    const FFheader header = ReadFFHeaderFrom(file);
    // A version below -1 is refused. Any positive first word is an older-form row count, not a
    // version.
    if (header.wordsPresent >= 1 && header.version < -1) {
        os::ConsoleWrite(common::text::Format(
            " FFversion = %d header read NOT implemented in MTPcompression_UChar_FileRead\n", header.version));
        return fail(10);
    }
    const int32_t rows = header.rows, cols = header.cols;
    if (!header.Has(FFfield::Cols)) {  // shorter than its size said: it changed under us
        os::ConsoleWrite(
            common::text::Format("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileRead\n", static_cast<int>(size)));
        PrintPathLine(path);
        return fail(11);
    }
    if (rows < 1 || rows > 32767) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of row %d outside valid range [1,32767] in MTPcompression_UChar_FileRead\n", rows));
        PrintPathLine(path);
        return fail(2);
    }
    if (cols < 1 || cols > 32767) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of cols %d outside valid range [1,32767] in MTPcompression_UChar_FileRead\n", cols));
        PrintPathLine(path);
        return fail(3);
    }
    // Computed in 64 bits because 32767 x 32767 x 4 exceeds 32 bits. For example, 480 rows and 640
    // cols give 1,228,836 bytes in the newer form and 1,228,820 in the older one.
    int64_t expected = int64_t{cols} * rows * 4 + header.planesOffset;
    if (size != expected) {
        os::ConsoleWrite(
            common::text::Format("ERROR ===> Number of bytes %ld should be %ld in MTPcompression_UChar_FileRead\n",
                                 static_cast<long>(size), static_cast<long>(expected)));
        PrintPathLine(path);
        return fail(11);
    }

    // The name is parsed only after the size checks pass. The parser itself ends the program on a
    // name of the wrong length.
    int32_t year, month, day, hour, minute, second, millisecond, nameCamera, nameFirstFrame;
    MTPcompression_UChar_FilenameParse(path, &year, &month, &day, &hour, &minute, &second, &millisecond, &nameCamera,
                                       &nameFirstFrame);

    if (!header.Complete()) {  // shrank since its size was taken
        os::ConsoleWrite(
            common::text::Format("ERROR ===> Number of bytes %ld should be %ld in MTPcompression_UChar_FileRead\n",
                                 static_cast<long>(os::FileSize(path)), static_cast<long>(expected)));
        PrintPathLine(path);
        return fail(11);
    }
    const int32_t frames = header.framesPerBlock;
    const int32_t headerFirstFrame = header.firstFrame, headerCamera = header.camera;
    const int32_t decimation = header.decimation, interleave = header.interleave;
    const double frameRate = header.frameRate;

    // The set-up takes at most 256 frames: a larger count is this file's fault, not a reason
    // to end the program, so it fails here like any other bad count.
    if (frames < 8 || frames > 256) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of frames %d outside valid range [8,65535] in MTPcompression_UChar_FileRead\n", frames));
        PrintPathLine(path);
        return fail(4);
    }
    // A first frame or camera that differs from the name is only warned about here. The values
    // from the name are the ones stored in the record below.
    if (headerFirstFrame != nameFirstFrame) {
        os::ConsoleWrite(common::text::Format(
            "WARNING ===> First frame# %d in header does not match filename %d MTPcompression_UChar_FileRead\n",
            headerFirstFrame, nameFirstFrame));
        os::ConsoleWrite(common::text::Format("             %s\n", path));
    }
    if (headerCamera != nameCamera) {
        os::ConsoleWrite(common::text::Format(
            "WARNING ===> Camera# %d in header does not match filename %d MTPcompression_UChar_FileRead\n",
            headerCamera, nameCamera));
        os::ConsoleWrite(common::text::Format("             %s\n", path));
    }
    if (decimation < 1 || decimation > 128) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Decimation factor %d outside valid range [1,128] MTPcompression_UChar_FileRead\n", decimation));
        PrintPathLine(path);
        return fail(7);
    }
    if (interleave < 0 || interleave > 2) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Interleave flag %d outside valid range [0,2] MTPcompression_UChar_FileRead\n", interleave));
        PrintPathLine(path);
        return fail(8);
    }
    // The negated test rejects zero and negative rates. For example, a stored word of 0 gives 0.0
    // Hz and code 9, and a word of 10,000,001 gives 10000.001 Hz and code 9.
    if (!(frameRate > 0.0) || frameRate > 10000.0) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Frame rate %lf outside valid range [0,10000] in MTPcompression_UChar_FileRead\n", frameRate));
        PrintPathLine(path);
        return fail(9);
    }

    // The folder is everything before the name's first 'F' (the parse above proved it is there).
    std::string text(path);
    // The last 'F' is the second F of "FF", so nameStart points at the first F. Adding 4 to the
    // '.' offset keeps ".bin". For example, "/d/" plus a 41-character name gives nameStart 3, the
    // '.' at 40, and a length of 40 - 3 + 4 = 41.
    size_t nameStart = text.rfind('F') - 1;
    size_t nameLength = text.rfind('.') - nameStart + 4;
    std::string folder = text.substr(0, nameStart);
    std::string name = text.substr(nameStart, nameLength);

    // The record is set up anew for this file's size, with the camera taken from the name. The
    // path and name are copied in afterwards, and snprintf cuts them to the record's field sizes.
    MTPcompression_UChar_MemSetup(rows, cols, frames, nameCamera, decimation, interleave,
                                  frameRate, folder.c_str(), state);
    std::snprintf(state->path, sizeof state->path, "%s", path);
    std::snprintf(state->name, sizeof state->name, "%s", name.c_str());
    state->firstFrame = nameFirstFrame;

    size_t plane = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    // The seek goes to 20 or 36 according to the form. The header read may have left the stream
    // past the planes of an older file.
    bool atPlanes = std::fseek(file, static_cast<long>(header.planesOffset), SEEK_SET) == 0;
    for (uint8_t* p : {state->maxpixel, state->maxframe, state->avepixel, state->stdpixel}) {
        if (!atPlanes || std::fread(p, 1, plane, file) != plane) {  // shrank since its size was taken
            os::ConsoleWrite(
                common::text::Format("ERROR ===> Number of bytes %ld should be %ld in MTPcompression_UChar_FileRead\n",
                                     static_cast<long>(os::FileSize(path)), static_cast<long>(expected)));
            PrintPathLine(path);
            return fail(11);
        }
    }
    std::fclose(file);
    // The global mean, the sigma and the frame index are computed only once all four planes are
    // loaded.
    MTPcompression_UChar_GlobalMean(state);
    MTPcompression_UChar_GlobalSigma(state);
    MTPcompression_UChar_FrameIndex(state);
    return 0;
}

// A header-only check: it reads no planes, never renames the file, and prints the path after each
// failure message. It differs from the full reader in several ways. It needs at least 20 bytes,
// and a camera that differs from the name fails with code 6. It accepts 8..65535 frames per block
// and tests the stored frame-rate word, where 0 passes. For the older form it skips the
// decimation, interleave and frame-rate checks.
int32_t MTPcompression_UChar_FileValidity(const char* path) {
    std::FILE* file = nullptr;
    auto fail = [&](int32_t code) {
        PrintPathLine(path);
        if (file != nullptr) std::fclose(file);
        return code;
    };

    int64_t size = os::FileSize(path);
    // Twenty bytes hold the whole older-form header.
    if (size >= 0 && size < 20) {
        os::ConsoleWrite(common::text::Format("ERROR ===> Too few bytes %d in MTPcompression_UChar_FileValidity\n",
                                              static_cast<int>(size)));
        return fail(11);
    }
    if (size >= 0) file = std::fopen(path, "rb");
    if (file == nullptr) {
        os::ConsoleWrite("ERROR ===> Could not open FF file\n");
        return fail(1);
    }

    int32_t year, month, day, hour, minute, second, millisecond, nameCamera, nameFirstFrame;
    MTPcompression_UChar_FilenameParse(path, &year, &month, &day, &hour, &minute, &second, &millisecond, &nameCamera,
                                       &nameFirstFrame);

    const FFheader header = ReadFFHeaderFrom(file);
    // With at least 20 bytes on disk, fewer than four bytes read means the file shrank or the read
    // failed.
    if (header.wordsPresent < 1) {
        os::ConsoleWrite("ERROR ===> Could not read version number header line\n");
        return fail(10);
    }
    if (header.version < -1) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> FF file version number %d not implemented in MTPcompression_UChar_FileValidity\n",
            header.version));
        return fail(10);
    }
    if (!header.Has(FFfield::Rows)) {
        os::ConsoleWrite("ERROR ===> Could not read number of rows line\n");
        return fail(2);
    }
    if (header.rows < 1 || header.rows > 32767) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of rows %d outside valid range [0,32768] in MTPcompression_UChar_FileValidity\n",
            header.rows));
        return fail(2);
    }
    if (!header.Has(FFfield::Cols)) {
        os::ConsoleWrite("ERROR ===> Could not read number of cols line\n");
        return fail(3);
    }
    if (header.cols < 1 || header.cols > 32767) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of cols %d outside valid range [0,32768] in MTPcompression_UChar_FileValidity\n",
            header.cols));
        return fail(3);
    }
    int64_t expected = int64_t{header.cols} * header.rows * 4 + header.planesOffset;
    if (size != expected) {
        os::ConsoleWrite(common::text::Format("ERROR ===> Total number of bytes %" PRId64
                                              " not correct in MTPcompression_UChar_FileValidity\n",
                                              expected));
        return fail(11);
    }
    if (!header.Has(FFfield::Frames)) {
        os::ConsoleWrite("ERROR ===> Could not read number of frames line\n");
        return fail(4);
    }
    // In the older form the count is 2 to the power of its stored word. Words 3..15 give 8..32768
    // and pass; 16 gives 65536 and fails, and 0 or less gives 1 and fails.
    if (header.framesPerBlock < 8 || header.framesPerBlock > 65535) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Number of frames %d outside valid range [8,256] in MTPcompression_UChar_FileValidity\n",
            header.framesPerBlock));
        return fail(4);
    }
    if (!header.Has(FFfield::FirstFrame)) {
        os::ConsoleWrite("ERROR ===> Could not read first frame line\n");
        return fail(5);
    }
    if (header.firstFrame != nameFirstFrame) {
        os::ConsoleWrite(common::text::Format(
            "WARNING ===> First frame# %d in header does not match filename %d MTPcompression_UChar_FileValidity\n",
            header.firstFrame, nameFirstFrame));
        os::ConsoleWrite(common::text::Format("             %s\n", path));
    }
    if (!header.Has(FFfield::Camera)) {
        os::ConsoleWrite("ERROR ===> Could not read camera number line\n");
        return fail(6);
    }
    if (header.camera != nameCamera) {
        os::ConsoleWrite(common::text::Format(
            "ERROR ===> Camera# %d in header does not match filename %d MTPcompression_UChar_FileValidity\n",
            header.camera, nameCamera));
        return fail(6);
    }
    // In the older form these three values are fixed by the decoding, not read from the file, so
    // checking them would prove nothing.
    if (!header.olderForm) {
        if (!header.Has(FFfield::Decimation)) {
            os::ConsoleWrite("ERROR ===> Could not read decimation line\n");
            return fail(7);
        }
        if (header.decimation < 1 || header.decimation > 128) {
            os::ConsoleWrite(common::text::Format(
                "ERROR ===> Decimation factor %d outside valid range [1,128] MTPcompression_UChar_FileValidity\n",
                header.decimation));
            return fail(7);
        }
        if (!header.Has(FFfield::Interleave)) {
            os::ConsoleWrite("ERROR ===> Could not read interleave line\n");
            return fail(8);
        }
        if (header.interleave < 0 || header.interleave > 2) {
            os::ConsoleWrite(common::text::Format(
                "ERROR ===> Interleave flag %d outside valid range [0,2] MTPcompression_UChar_FileValidity\n",
                header.interleave));
            return fail(8);
        }
        if (!header.Has(FFfield::FrameRate)) {
            os::ConsoleWrite("ERROR ===> Could not read frame rate line\n");
            return fail(9);
        }
        // The stored word is checked, not the rate in Hz: 0..10,000,000 is 0..10000 Hz, and zero
        // is accepted here.
        if (header.frameRateWord < 0 || header.frameRateWord > 10000000) {
            os::ConsoleWrite(common::text::Format(
                "ERROR ===> Frame rate %lf outside valid range [0,10000] in MTPcompression_UChar_FileValidity\n",
                header.frameRate));
            return fail(9);
        }
    }
    std::fclose(file);
    return 0;
}

}  // namespace common::ff
