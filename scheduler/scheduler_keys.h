#pragma once
// The OrviGUI.ini keys that only the scheduler reads, with their lookups and character
// positions (the shared ones are in lib/station/ini_keys.h).
#include "lib/station/ini_keys.h"

namespace scheduler::keys {

using station::IniKey;
using station::KeyLookup;
using station::KeyValue;

// Start-up: cameras and nights of the first disk estimate.
inline constexpr IniKey kNcameras{"Ncameras=", KeyLookup::Begins, 10, 13, KeyValue::Integer};
inline constexpr IniKey kPowerCamera{"PowerCamera=true", KeyLookup::Begins, 0, 0, KeyValue::LineBeginsWithKey};
inline constexpr IniKey kMail{"Mail=", KeyLookup::Begins, 0, 0, KeyValue::Text};
inline constexpr IniKey kDiskWarningDaysAtStart{"diskspacewarning.days=", KeyLookup::Begins, 23, 26,
                                               KeyValue::Integer};
// The second disk check: the days of space below which a LOW warning is mailed.
inline constexpr IniKey kDiskWarningDays{"diskspacewarning.days=", KeyLookup::LastLine, 23, 32,
                                        KeyValue::Integer};

// The night run: the sun angle passed to the capture program, and the session to process
// instead of a capture (the line is cut at "//"; the key may stand anywhere in it).
inline constexpr IniKey kNightSunAngle{"SunAngle=", KeyLookup::LastLine, 10, 19, KeyValue::Real};
inline constexpr IniKey kTestSession{"TestSession=", KeyLookup::LastLine, 13, 32, KeyValue::Text};

// After the night: whether the operator confirms the tracks himself ("Confirmation=true": no
// submission), whether the batch detector runs again (the one character after the key), and
// whether mails are sent ("emailnotification=false": none).
inline constexpr IniKey kConfirmation{"Confirmation=", KeyLookup::LastLine, 0, 0, KeyValue::LineBeginsWithKey};
inline constexpr IniKey kDetectFlag{"detect_flag=", KeyLookup::LastLine, 13, 13, KeyValue::Text};
inline constexpr IniKey kEmailNotification{"emailnotification", KeyLookup::LastLine, 0, 0, KeyValue::Text};

// The archive of old submissions: the days a submission is kept and whether its FF files go.
inline constexpr IniKey kMaxDaysToKeep{"MaxDaysToKeep=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
inline constexpr IniKey kDeleteBinFiles{"DeleteBinFiles=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};

// How long a child of the post-processing may run, in hours of the clock, before it is ended
// (a hung program must not hold the station into the next night).
inline constexpr IniKey kChildTimeLimitHours{"ChildTimeLimitHours=", KeyLookup::LastLine, 21, 30, KeyValue::Real};
inline constexpr double kDefaultChildTimeLimitHours = 4.0;

}  // namespace scheduler::keys
