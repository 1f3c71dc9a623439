#pragma once
// Little-endian fields appended to a byte buffer, for the binary image headers the suite writes.
#include <cstdint>
#include <vector>

namespace common::image {

inline void PutLE16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    PutLE16(out, value & 0xFFFF);
    PutLE16(out, value >> 16);
}

}  // namespace common::image
