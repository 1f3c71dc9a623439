#pragma once
// ReprocessParameters.txt: an optional first line "Version = 1.6", then "label = value" lines
// taken by position: three integers, five reals, two integers (the second is the interleave
// flag), one real, one integer and, from version 1.6 on, four more reals. Without a Version
// line the version is 1.5 and the values start on the first line.
#include <array>
#include <cstdint>
#include <string>

namespace common::station {

struct ReprocessParameterRecord {
    double version = 1.5;
    std::array<int32_t, 3> firstIntegers{};  // file lines 3, 2, 1 (in that order)
    std::array<double, 5> reals{};
    int32_t integer9 = 0;
    int32_t interleave = 0;  // the tenth value; the only one the suite uses
    double real11 = 0.0;
    int32_t integer12 = 0;
    // Set to 1e6, 1e6, -1e6, -1e6 when the version is below 1.6.
    std::array<double, 4> late{1.0e6, 1.0e6, -1.0e6, -1.0e6};
};

// Cannot open: fatal, exit code 1. The record is first set to its member defaults; a value
// that does not scan, or is missing because the file ends early, keeps its default (warned).
void ReadReprocessParameters(const std::string& path, ReprocessParameterRecord& parameters);

}  // namespace common::station
