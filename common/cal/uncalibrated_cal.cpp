// The plate record of a camera that has no calibration yet.
#include "common/cal/plate_model.h"

namespace common::cal {

void UncalibratedCAL(double frameRate, int32_t year, int32_t month, int32_t day, int32_t hour,
                     int32_t minute, int32_t second, int32_t millisecond, CALrecord& cal) {
    cal.calName = "Uncalibrated";
    cal.year = year;
    cal.month = month;
    cal.day = day;
    cal.hour = hour;
    cal.minute = minute;
    cal.second = second;
    cal.millisecond = millisecond;
    cal.frameRate = frameRate;
    cal.fitOrder = 1;
    cal.raCenterDeg = 0.0;
    cal.decCenterDeg = 90.0;
    cal.raCenterRad = 0.0;
    cal.decCenterRad = 0.008726646261111111;  // half a degree, as the stations have always had it
    cal.longitudeDeg = 0.0;
    cal.latitudeDeg = 0.0;
    cal.rowcen = 1.0;
    cal.colcen = 1.0;
    cal.plateScaleArcmin = 3.0;
    for (int k = 0; k < 3; ++k) {
        cal.Xcoef[k] = 0.0;
        cal.Ycoef[k] = 0.0;
    }
    // A previous camera's inverse must not survive into this model.
    cal.inverseValid = 0;
}

}  // namespace common::cal
