#pragma once
// The capture settings the 2255 tests vary (frames per FF file, video format, red-blue swap);
// the rest keep their defaults.
#include <cstdint>

#include "common/station/capture_settings.h"

namespace s2255_test {

inline common::station::CaptureSettings Settings(int32_t framesPerFF, int32_t videoFormat, int32_t swapRedBlue = 0) {
    common::station::CaptureSettings s;
    s.framesPerFF = framesPerFF;
    s.videoFormat = videoFormat;
    s.swapRedBlue = swapRedBlue;
    return s;
}

}  // namespace s2255_test
