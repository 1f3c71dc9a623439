#pragma once
// The capture programs' own tables of exit texts, as the controller and the scheduler show them
// after "Capturing terminated : ". The capture frame's texts are in
// common/station/capture_exit_codes.h; each window program decides which of the two it asks
// first.
#include <string>

namespace station {

// The three tables: the USB dongles' (grabusb), the Sensoray 812's and 817's, and the 2255's.
enum class CaptureExitTable { Usb, Sensoray, S2255 };

// The text of a code in the table, without its number ("Normal completion"); empty for a code the
// table has no text for.
std::string CaptureTableText(CaptureExitTable table, int code);

// "Error 5 - text" or "Error10 - text", as the table writes its numbers: the USB table always
// with a blank, the others only before a single digit.
std::string NumberedExitText(CaptureExitTable table, int code, const std::string& text);

}  // namespace station
