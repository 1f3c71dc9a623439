/*
 * Steps the 1-based selection cyclically: keys 1, 6 and 7 move one forward (4 to 1); 2 and 8 move
 * two; 3, 4 and 9 move three; 5 resets to 1.
 */
#include "capture/scope2255/selection.h"

namespace scope2255 {

int NextSelection(int s, int key) {
    switch (key) {
        case '1': case '6': case '7': return (s % 4) + 1;
        case '2': case '8': return ((s + 1) % 4) + 1;
        case '3': case '4': case '9': return ((s + 2) % 4) + 1;
        case '5': return 1;
        default: return s;
    }
}

}  // namespace scope2255
