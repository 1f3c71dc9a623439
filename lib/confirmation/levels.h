#pragma once
// The display level keys both confirmation programs share: B raises the white level by 16 (no
// upper bound), Ctrl-B (2) lowers it by 16 but not below 64; N raises the black level by 4 but
// not above 240, Ctrl-N (14) lowers it by 4 (no lower bound).
#include <cstdint>

namespace confirmation {

// True when the key is one of them (the levels then changed as it says).
bool ApplyLevelKey(int key, int32_t& white, int32_t& black);

}  // namespace confirmation
