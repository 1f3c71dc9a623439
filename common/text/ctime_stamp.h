#pragma once
// The date stamp in the form of the C library's ctime ("Wed Jun 30 21:49:08 1993"), which
// detection files and the mails' date line carry, and the English day and month names it uses.
#include <cstdint>
#include <string>

namespace common::text {

// "Sun".."Sat" of a day of the week counted from Sunday; any count is taken modulo 7.
const char* WeekdayAbbreviation(int64_t daysFromSunday);

// "Jan".."Dec" of a month 1..12; any number is taken modulo 12.
const char* MonthAbbreviation(int month);

struct StampTime {
    int weekday = 0;  // days from Sunday
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// How the day of the month is written: ctime pads it to two places with a blank ("Jun  3"),
// the files OrviGUI writes itself do not ("Jun 3").
enum class StampDay { Padded, Unpadded };

// "Www Mmm dd hh:mm:ss yyyy", without a line feed.
std::string CtimeStamp(const StampTime& time, StampDay dayForm = StampDay::Padded);

}  // namespace common::text
