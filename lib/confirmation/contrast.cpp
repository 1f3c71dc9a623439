#include "lib/confirmation/contrast.h"

namespace confirmation {

ContrastTable IdentityContrast() {
    ContrastTable table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    return table;
}

ContrastTable BuildContrast(int32_t white, int32_t black) {
    ContrastTable table{};
    // The black level never reaches 255 (its key stops at 240), but a divisor of 0 must not be
    // possible whatever the caller passes.
    const int64_t divisor = 255 - black == 0 ? 1 : 255 - black;
    for (int64_t i = 0; i < 256; ++i) {
        int64_t v = (i * white - int64_t{black} * white) / divisor;
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return table;
}

}  // namespace confirmation
