// Computes sun times for the astropy comparison test. Reads one query a line on stdin:
//   latitude(+N) longitude(+W) SunAngle YYYY-MM-DD HH:MM:SS
// (the working moment in local time of the zone in TZ) and prints one line for each:
//   <sunset UT seconds> <sunset local YYYY-MM-DDTHH:MM:SS> <sunrise UT seconds> <sunrise local>
// with "0 -" for an event that does not occur.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "scheduler/date_time.h"
#include "scheduler/sun_times.h"

namespace {

void PrintEvent(long double instant) {
    if (instant == 0.0L) {
        std::printf("0 -");
        return;
    }
    os::LocalTime t = scheduler::LocalFromUnix(instant);
    std::printf("%.3Lf %04d-%02d-%02dT%02d:%02d:%02d", instant, t.year, t.month, t.day, t.hour,
                t.minute, t.second);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        long double latitude = 0, longitude = 0, angle = 0;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        char sep = 0;
        std::string date, time;
        if (!(in >> latitude >> longitude >> angle >> date >> time)) continue;
        std::istringstream(date) >> y >> sep >> mo >> sep >> d;
        std::istringstream(time) >> h >> sep >> mi >> sep >> s;
        scheduler::SunSite site{latitude, longitude, 90.0L - angle};
        scheduler::SunTimes times =
            scheduler::ComputeSunTimes(site, scheduler::UnixFromLocal(y, mo, d, h, mi, s));
        PrintEvent(times.sunset);
        std::printf(" ");
        PrintEvent(times.sunrise);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
