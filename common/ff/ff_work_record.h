#pragma once
// An FF work record owned by the scope that reads files into it: reset when made, its buffers
// released however the scope ends normally.
#include "common/ff/ff_compression.h"

namespace common::ff {

struct FFWorkRecord {
    FFcompressionState state;
    FFWorkRecord() { MTPcompression_UChar_MemReset(&state); }
    ~FFWorkRecord() { MTPcompression_UChar_MemCleanup(&state); }
    FFWorkRecord(const FFWorkRecord&) = delete;
    FFWorkRecord& operator=(const FFWorkRecord&) = delete;
};

}  // namespace common::ff
