#pragma once
// Which CAL file serves a camera's tracks: the newest one that was valid at the end of the
// night, that is at the first sunrise after the night's last track.
#include <cstdint>
#include <string>

namespace platesky {

// The sunrise (sun elevation 0) that follows the night's last track: the sunrise of the
// track's UT date at the site, moved by whole days into [jdLast, jdLast + 1]. Latitude and
// longitude in radians, longitude positive west. Where the sun neither rises nor sets on that
// date (polar day or night) there is no such sunrise: jdLast + 1 is used instead, with
// *noSunrise set (the caller warns).
double SunriseAfterNight(int32_t year, int32_t month, int32_t day, double latitude,
                         double longitudeWest, double jdLast, bool* noSunrise);

// The newest CAL file of the camera in calFolder (ending with '/') not later than jdRise:
// "CAL_%06li" names first, the older "CAL%03li" names when no file of the first kind exists.
// False when the camera has neither.
bool ChooseCALfile(const std::string& calFolder, int32_t camera, double jdRise, std::string& name);

}  // namespace platesky
