/*
 * Divides a byte count by 1024 while it is above 1024, at most three times, naming the unit
 * reached, then prints two decimals: 3145728 bytes give 3.00 MB.
 */
#include "lib/station/size_units.h"

#include <cstdio>

namespace station {

ScaledSize ScaleBytes(int64_t bytes) {
    ScaledSize size{static_cast<double>(bytes), ""};
    for (const char* unit : {"KB", "MB", "GB"}) {
        if (size.value <= 1024) break;
        size.value /= 1024;
        size.unit = unit;
    }
    return size;
}

std::string SizeText(int64_t bytes) {
    const ScaledSize size = ScaleBytes(bytes);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", size.value, size.unit.c_str());
    return text;
}

}  // namespace station
