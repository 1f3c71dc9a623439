/*
 * Frame sizes come from per-system tables where {0, 0} marks a missing mode; modes outside 0..5
 * are refused before indexing.
 */
#include "platform/grabbers/s812/s812_sdk.h"

namespace grabbers::s812 {

bool S812FrameSize(int32_t videoSystem, int32_t mode, int* cols, int* rows) {
    struct Size {
        int cols, rows;
    };
    static const Size kNtsc[6] = {{720, 480}, {352, 240}, {0, 0}, {640, 480}, {704, 480}, {0, 0}};
    static const Size kPal[6] = {{720, 576}, {0, 0}, {352, 288}, {640, 480}, {0, 0}, {704, 576}};
    if (mode < 0 || mode > 5) return false;
    const Size& s = videoSystem == kVideoSystemPal ? kPal[mode] : kNtsc[mode];
    if (s.cols == 0) return false;
    *cols = s.cols;
    *rows = s.rows;
    return true;
}

}  // namespace grabbers::s812
