#pragma once
// The device lines of DonglesConfig.txt as the window programs read them for the station's
// cameras: "<ordinal> PC assigned device ..., <camera>, ..." for the ordinals 1st to 8th.
#include <array>
#include <optional>
#include <string>

namespace common::station {

inline constexpr std::array<const char*, 8> kDeviceLineOrdinals{"1st", "2nd", "3rd", "4th",
                                                                "5th", "6th", "7th", "8th"};

// The text that marks an ordinal's device line: "<ordinal> PC assigned device".
std::string DeviceLineKey(const std::string& ordinal);

// The camera of a device line: its fifth comma-separated piece with every blank removed.
// Nothing when the line has fewer than five pieces.
std::optional<std::string> DeviceLineCameraText(const std::string& line);

}  // namespace common::station
