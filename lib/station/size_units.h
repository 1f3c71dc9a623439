#pragma once
// The size texts of the transfer progress: bytes scaled by 1024 while above 1024, up to GB.
#include <cstdint>
#include <string>

namespace station {

struct ScaledSize {
    double value = 0;
    std::string unit;  // "", "KB", "MB" or "GB"
};

// value := bytes, no unit; when value > 1024: "KB" and value / 1024; then again when still
// > 1024: "MB"; then again: "GB". So 1024 bytes stay "1024", 1025 are 1.00 KB.
ScaledSize ScaleBytes(int64_t bytes);

// The scaled size as "%.2f %s" ("1024.00 " keeps its blank when there is no unit).
std::string SizeText(int64_t bytes);

}  // namespace station
