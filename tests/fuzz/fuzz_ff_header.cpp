// An FF file as a truncated copy or another program may have left it: its header is read or
// refused with a reason, and the full reader loads it or gives a code, never reading past the
// file nor accepting sizes the file does not have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/ff/ff_file.h"
#include "common/ff/ff_header.h"
#include "fuzz_file.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileValidity;
using common::ff::MTPcompression_UChar_MemCleanup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        fuzz::Inputs().Write("FF_000123_20181022_031505_123_0012544.bin", data, size);
    common::ff::FFheader header;
    std::string error;
    const bool headerRead = common::ff::ReadFFHeader(path, header, &error);
    if (!headerRead && error.empty()) std::abort();

    const int32_t validity = MTPcompression_UChar_FileValidity(path.c_str());
    FFcompressionState state;
    const int32_t read = MTPcompression_UChar_FileRead(path.c_str(), &state);
    // The full reader refuses what the check refuses, save a camera differing from the name,
    // which only the check tests; and it is stricter in two things: more frames than a block can
    // hold (code 4), and a frame rate word of 0, which the check lets pass but the reader cannot
    // time frames by (code 9).
    const bool readerStricter = (read == 4 && header.framesPerBlock > 256) ||
                                (read == 9 && !header.olderForm && header.frameRateWord == 0);
    if (validity == 0 && read != 0 && !readerStricter) std::abort();
    if (read == 0 && static_cast<int64_t>(state.rows) * state.cols * 4 > static_cast<int64_t>(size))
        std::abort();
    // What the full reader loads, the header reader reads alike.
    if (read == 0 && (!headerRead || header.rows != state.rows || header.cols != state.cols ||
                      header.framesPerBlock != state.framesPerBlock))
        std::abort();
    MTPcompression_UChar_MemCleanup(&state);
    return 0;
}
