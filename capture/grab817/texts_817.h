#pragma once
// grab817's own lines of the capture session: the disk warning below 100 files, ENTER to start
// early while it waits for the sun, the start of the capture, its detector lines, the way out of
// the capture loop and its end-of-night report of channels 1..16.
#include "lib/capture/session_texts.h"

namespace grab817 {

capture::SessionTexts Texts817();

}  // namespace grab817
