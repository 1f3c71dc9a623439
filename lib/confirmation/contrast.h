#pragma once
// The display contrast of the confirmation windows: a 256-entry table from the operator's white
// level W and black level B, entry i = (i W - B W) / (255 - B) in integer arithmetic, clipped to
// 0..255. The identity at W = 255, B = 0.
#include <array>
#include <cstddef>
#include <cstdint>

namespace confirmation {

using ContrastTable = std::array<uint8_t, 256>;

ContrastTable IdentityContrast();
ContrastTable BuildContrast(int32_t white, int32_t black);

}  // namespace confirmation
