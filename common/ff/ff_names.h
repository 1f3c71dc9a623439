#pragma once
// FF names, parsed in this one place: "FF_cccccc_YYYYMMDD_hhmmss_mmm_fffffff.bin" (camera, UT
// date and time of the block's first frame with milliseconds, first frame number; 41
// characters) and the older 37-character form "FFccc_YYYYMMDD_hhmmss_mmm_fffffff.bin" with a
// three-digit camera. Every program takes a file's camera, start time and first frame from its
// name through ParseFFName, directly or through the helpers below.
#include <cstdint>
#include <optional>
#include <string>

namespace common::ff {

// The fields of an FF name.
struct FFNameFields {
    int32_t camera = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int32_t firstFrame = 0;
    bool olderForm = false;  // the 37-character form
};

// Strict, non-fatal check of a bare FF name, for names that come from outside (detector
// output, command lines) and may end up in paths: exactly the 41-character form (or, with
// acceptOlderForm, also the 37-character one), digits only in the fields, nothing before "FF"
// or after ".bin", a plausible month, day and time of day. Nothing when the name is anything else.
std::optional<FFNameFields> ParseFFName(const std::string& name, bool acceptOlderForm = false);

// The FF name a line of text holds, such as a detection file's FF name line, which may carry a
// folder before the name: the 41 characters from its first "FF_" or, when it has none, the 37
// from its first "FF", parsed as above. Nothing when that is no FF name.
std::optional<FFNameFields> FindFFName(const std::string& text);

// A listing line cut to the FF name it starts with: 41 characters when it holds "FF_", 37 (the
// older form) otherwise; shorter lines stay whole.
std::string CutFFListingLine(const std::string& line);

}  // namespace common::ff
