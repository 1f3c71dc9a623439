#pragma once
// The capture programs' tables of exit texts, as the controller and the scheduler show them
// after "Capturing terminated : ". Each table says what its programs mean by a code: the
// station's old texts where the programs still mean them, else the capture frame's text for the
// causes the frame owns (common/station/capture_exit_codes.h), which the programs share.
#include <string>

namespace station {

// The three tables: the USB dongles' (grabusb), the Sensoray 812's and 817's, and the 2255's.
enum class CaptureExitTable { Usb, Sensoray, S2255 };

// The text of a code in the table, without its number ("Normal completion"); empty for a code the
// table has no text for (a grabber's own code that has none, a code of no program, 128 + a
// signal).
std::string CaptureTableText(CaptureExitTable table, int code);

// "Error 5 - text" or "Error10 - text", as the table writes its numbers: the USB table always
// with a blank, the others only before a single digit.
std::string NumberedExitText(CaptureExitTable table, int code, const std::string& text);

}  // namespace station
