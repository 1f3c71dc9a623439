#pragma once
// The grammar of FF file names as the capture programs write them, checked before a name read
// from a detector's output is ever used to build a copy or move path.
//
//   FF_cccccc_yyyymmdd_hhmmss_mmm_fffffff.bin     (41 characters, digits only in the fields)
#include <optional>
#include <string>

#include "common/ff_file.h"

namespace capture {

using FFNameFields = common::FFNameFields;

// The name's fields when it is a bare 41-character FF name (no folder, no separator, nothing
// after ".bin"); otherwise nothing.
inline std::optional<FFNameFields> ParseFFName(const std::string& name) { return common::ParseFFName(name); }

// Trailing blanks, CR and LF removed (names in detection files are padded to 38 characters).
std::string TrimRight(const std::string& text);

}  // namespace capture
