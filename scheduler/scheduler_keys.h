#pragma once
// The OrviGUI.ini keys that only the scheduler reads, with their lookups and character
// positions (the shared ones are in controller/shared/ini_keys.h).
#include "controller/shared/ini_keys.h"

namespace scheduler::keys {

using controller::IniKey;
using controller::KeyLookup;
using controller::KeyValue;

// Start-up: cameras and nights of the first disk estimate.
inline constexpr IniKey kNcameras{"Ncameras=", KeyLookup::Begins, 10, 13, KeyValue::Integer};
inline constexpr IniKey kDiskWarningDaysAtStart{"diskspacewarning.days=", KeyLookup::Begins, 23, 26,
                                               KeyValue::Integer};
// The second disk check: the days of space below which a LOW warning is mailed.
inline constexpr IniKey kDiskWarningDays{"diskspacewarning.days=", KeyLookup::LastLine, 23, 32,
                                        KeyValue::Integer};

}  // namespace scheduler::keys
