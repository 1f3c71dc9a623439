#pragma once
// The reduced maximum-pixel image: the largest value of each I x I block (I the reduction
// factor) through the contrast table, (rows / I) x (cols / I) bytes.
#include <cstdint>
#include <vector>

#include "lib/confirmation/contrast.h"

namespace confirmation {

void ReducePlane(const uint8_t* plane, int32_t rows, int32_t cols, int32_t reduction,
                 const ContrastTable& table, std::vector<uint8_t>& reduced);

}  // namespace confirmation
