#pragma once
// The own lines of grab812 and grab812dec in the capture session: no start line of their own,
// the disk warning, the end-of-night report of channels 0..7 (the full-resolution streams) with
// their summary layout, and their words for the detections after the capture.
#include "lib/capture/session_texts.h"

namespace grab812 {

capture::SessionTexts Texts812();

}  // namespace grab812
