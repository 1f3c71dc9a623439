#pragma once
// The file that stands for a confirmed session without detections: seven CR LF lines.
#include <string>

#include "base/local_time.h"

namespace orvigui {

// "Meteor Count = 00000", a rule, "Created by OrviGUI on " + the local time as
// "Mon Dec 14 16:03:43 2026" (English day and month names), a rule, "FF  folder = " + the
// confirmed folder, "CAL folder = " + the CAL folder, a rule (53 '-' each).
std::string NoDetectionsText(const os::LocalTime& now, const std::string& confirmedFolder,
                             const std::string& calFolder);

}  // namespace orvigui
