#include "lib/confirmation/reduce.h"

#include <algorithm>

namespace confirmation {

void ReducePlane(const uint8_t* plane, int32_t rows, int32_t cols, int32_t reduction,
                 const ContrastTable& table, std::vector<uint8_t>& reduced) {
    // A reduction below 1 is treated as 1.
    const int32_t i = reduction < 1 ? 1 : reduction;
    const int32_t rc = cols / i;
    reduced.assign(static_cast<size_t>(rows / i) * rc, 0);
    // The bounds rows − i + 1 and cols − i + 1 drop partial blocks: with 7 columns and i = 2,
    // blocks start at columns 0, 2 and 4, and column 6 is left out.
    for (int32_t row = 0; row < rows - i + 1; row += i) {
        for (int32_t col = 0; col < cols - i + 1; col += i) {
            uint8_t top = 0;
            for (int32_t y = 0; y < i; ++y)
                for (int32_t x = 0; x < i; ++x)
                    top = std::max(top, plane[static_cast<size_t>(row + y) * cols + col + x]);
            reduced[static_cast<size_t>(row / i) * rc + col / i] = table[top];
        }
    }
}

}  // namespace confirmation
