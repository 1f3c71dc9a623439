#pragma once
// The extra FF files a submission carries: those that start within ten seconds of local 23:00,
// 00:00 and 01:00 of the session's night.
#include <string>
#include <vector>

namespace orvigui {

// The masks "_" + hhmms + "?_" of the night's local 23:00, 00:00 and 01:00 in UT (through the
// tz database's offset at each of those times), in that order. The night is the one that the
// session's date (characters 1-10 of YYYY_MM_DD_hh_mm_ss) begins: 23:00 of that date, 00:00
// and 01:00 of the next; a session that starts before local noon belongs to the night begun
// the day before. Empty when the name holds no date.
std::vector<std::string> ExtraFFPatterns(const std::string& session);

}  // namespace orvigui
