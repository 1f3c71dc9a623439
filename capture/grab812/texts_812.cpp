/*
 * Starts from the shared capture texts and sets grab812's disk warning threshold, one report
 * column per board channel, and the camera formats of the timing lines.
 */
#include "capture/grab812/texts_812.h"

#include "platform/grabbers/s812/s812_sdk.h"

namespace grab812 {

capture::SessionTexts Texts812() {
    capture::SessionTexts t = capture::SharedCaptureTexts();
    t.diskWarningBelow = 200;
    for (int c = 0; c < grabbers::s812::kChannels; ++c) t.reportColumns.push_back(c);
    t.timing.blockCamera = "Cam#%03d";
    t.timing.cameraFirst = "      %03d";
    t.timing.cameraNext = "       %03d";
    return t;
}

}  // namespace grab812
