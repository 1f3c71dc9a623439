#pragma once
// Times read from the names the session check compares: a CAL file named in a detection-file
// line, and an FF file's name. Each is a wall-clock time counted as seconds since 1970 of the
// civil calendar (no zone), so times compare and print as written.
#include <cstdint>
#include <string>

namespace orvigui {

// The time of a CAL line "CAL_cccccc_YYYYMMDD_hhmmss_mmm.txt" (oldForm false: year at
// characters 12-15) or "CALccc_YYYYMMDD_hhmmss_..." (oldForm true: year at 8-11). Throws
// std::runtime_error naming the line when a field is no number.
int64_t CalLineTime(const std::string& line, bool oldForm);

// The time of an FF file name "FF_cccccc_YYYYMMDD_hhmmss_mmm_fffffff.bin". Throws
// std::runtime_error naming the file when the name is no FF name of that form.
int64_t FFNameTime(const std::string& name);

// "dd/mm/yyyy hh:mm:ss" of an FF file name, as the check logs it ("DateString : "); empty when
// the name is no FF name.
std::string FFDateString(const std::string& name);

// "yyyy/mm/dd hh:mm:ss" of civil seconds.
std::string CivilText(int64_t seconds);

// The shortest decimal text that reads back as the number (2 for 2.0, 1.5, -6, 0.1).
std::string ShortestDecimal(double value);

}  // namespace orvigui
