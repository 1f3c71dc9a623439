#pragma once
// The bounds of the values that place a camera on the Earth and time its frames, as the sites
// file, the camera parameter files and the CAL files give them. A value outside them is damage:
// taken as it stands, a latitude of 95 or a longitude of nan gives the camera's sun times, sky
// positions and charts values that look like results and are wrong (or nan). The margins are
// wide enough that no file a station writes falls outside.
#include <string>

namespace common::station {

// The range a value must lie in, both ends included.
struct ValueRange {
    double low, high;
};

// Angles from pole to pole: latitude, declination and elevation, by definition.
inline constexpr ValueRange kPoleToPole{-90.0, 90.0};
// Longitude, west positive: written from -180 to 180 or from 0 to 360.
inline constexpr ValueRange kLongitudeRange{-360.0, 360.0};
// Height in km: the lowest land lies 0.43 km below sea level (the ellipsoid within 0.11 km of
// it); 50 km is above any balloon a camera has flown on.
inline constexpr ValueRange kHeightRange{-1.0, 50.0};
// Frames per second: video runs at 25 to 60; an FF file holds at most 10000; below a frame in
// ten seconds no camera records a meteor, and the per-frame sky rotation loses its meaning.
inline constexpr ValueRange kFrameRateRange{0.1, 10000.0};

// Why a value is refused, naming it as written:
//   the longitude value "nan" is not a finite number
//   the latitude value "95" lies outside -90 to 90
std::string NotFiniteText(const std::string& what, const std::string& written);
std::string OutsideText(const std::string& what, const std::string& written, double low, double high);

// Empty when the value is finite and within the range; else why not (the texts above).
std::string RangeRefusal(const std::string& what, const std::string& written, double value, ValueRange range);

}  // namespace common::station
