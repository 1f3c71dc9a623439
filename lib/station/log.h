#pragma once
// The window programs' log: one program-wide file, named by LogFileName, that every handler
// writes through WriteLogLine.
//
// File layout (CR LF line ends):
//   //----------------------------------------------------------------------------//
//   This Logfile was created on 2026/12/14 22:01:12
//   //----------------------------------------------------------------------------//
//   <empty line>
//   2026/12/14 22:01:12: <message>
//   ...
// The file is opened and closed for every line, so it can be renamed or moved between lines.
// When the folder of LogFileName does not exist, every line is dropped (a station without a
// logs folder runs without a log). The folder is found ignoring case ("Logs" finds "logs").
#include <string>

#include "base/local_time.h"

namespace station {

// The path of the current log file (empty at start: nothing is written).
const std::string& LogFileName();
void SetLogFileName(const std::string& path);

// Creates or empties the log file and writes its four header lines, when its folder exists.
void CreateLogFile();

// Appends "<date time>: <message>" (creating the file with its header first when missing),
// when the folder exists.
void WriteLogLine(const std::string& message);

// "yyyy/mm/dd hh:mm:ss", the date-and-time text of the log lines.
std::string DateTimeText(const os::LocalTime& time);

// "yyyymmddhhmmss": the date-and-time text with its blanks, ':' and '/' removed, as log file
// names carry it.
std::string DateTimeNameText(const os::LocalTime& time);

}  // namespace station
