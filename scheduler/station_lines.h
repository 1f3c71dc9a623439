#pragma once
// What the start-up takes from the station's device lines, site lines and sun angle, without
// the log and window steps around it: the camera of a DonglesConfig.txt device line, the pieces
// of a Cal/CameraSites.txt line and the decimal numbers. Values that do not read throw std::runtime_error with
// what is wrong; the start-up ends with a Critical Error on them.
#include <cstdint>
#include <string>
#include <vector>

namespace scheduler {

// The camera of one "<ordinal> PC assigned device" line (the last one holding it, cut at "//"):
// the line's fifth comma-separated piece with every blank removed, a whole number. A missing
// line (empty) is an unused slot, -99. *piece gets the text taken for the camera.
int32_t DeviceLineCamera(const std::string& path, const std::string& ordinal, const std::string& line,
                         std::string* piece);

// The pieces of a site line: leading blanks gone, runs of blanks (and tabs) as one separator. A
// line that ends with a blank ends with an empty piece, as the station's files were read.
std::vector<std::string> SitePieces(const std::string& line);

// A decimal number of the start-up (a site's latitude or longitude, the sun angle) as a long
// double, for the sun times; `what` names the value in the error.
long double DecimalValue(const std::string& text, const std::string& what);

}  // namespace scheduler
