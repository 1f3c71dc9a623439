#pragma once
// grabusb's own lines of the capture session: its start-up progress, the start of its threads,
// the start of the capture, and its end-of-night report with timing summaries of eight columns
// (one per device line; camera 0 where no device captures).
#include "lib/capture/session_texts.h"

namespace grabusb {

capture::SessionTexts GrabusbTexts();

// The summary columns: device line k's channel when it captures, else -1. lineChannel[k] is the
// channel of device line k (-1 without one); signal tells which channels capture.
std::vector<int> GrabusbReportColumns(const std::vector<int>& lineChannel, const std::vector<bool>& signal);

}  // namespace grabusb
