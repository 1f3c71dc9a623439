/*
 * Maps a key code to a step of the white or black display level, changing them through the two
 * references.
 */
#include "lib/confirmation/levels.h"

namespace confirmation {

bool ApplyLevelKey(int key, int32_t& white, int32_t& black) {
    switch (key) {
        case 'B':
        case 'b':
            white += 16;
            return true;
        case 2:
            // Clamped before it is stored: a white level of 72 becomes 64, not 56.
            white = white - 16 < 64 ? 64 : white - 16;
            return true;
        case 'N':
        case 'n':
            black = black + 4 > 240 ? 240 : black + 4;
            return true;
        case 14:
            black -= 4;
            return true;
        default:
            return false;
    }
}

}  // namespace confirmation
