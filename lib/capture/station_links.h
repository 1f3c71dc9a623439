#pragma once
// The common library's station routines as the session frame uses them: time, sun crossings,
// reprocess parameters, camera sites, calibrations and CameraTimeOffsets.txt. Keeping the calls
// here keeps the frame's own code free of the library's record layouts.
#include <memory>
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "base/clock.h"

namespace common::cal {
struct CALrecord;
}

namespace capture {

double JulianDate(const os::UtcTime& t);
os::UtcTime CalendarDate(double julianDate);

// The evening (setting) and morning (rising) crossings of the sun elevation on a UT date.
void SunCrossings(const os::UtcTime& date, double elevationDegrees, double latitudeRadians,
                  double longitudeWestRadians, double* evening, double* morning);

// The interleave flag of ReprocessParameters.txt (the library ends the program when the file
// cannot be read).
int ReprocessInterleaveFlag(const std::string& path);

// One camera's calibration and site records.
class CameraRecords {
public:
    CameraRecords();
    ~CameraRecords();
    CameraRecords(const CameraRecords&) = delete;
    CameraRecords& operator=(const CameraRecords&) = delete;

    void ReadSite(const std::string& siteFile, int camera);
    // False, with the reason naming the file, line and value in *error, when the CAL file cannot
    // be used (unreadable, damaged, a fit order outside 1..3): the camera then counts as having
    // none. Never ends the program.
    bool ReadCal(const std::string& calPath, std::string* error);
    void Uncalibrated(const os::UtcTime& sessionTime);
    double CalFrameRate() const;
    double SiteFrameRate() const;
    double Latitude() const;       // radians
    double LongitudeWest() const;  // radians, west positive
    const common::cal::CALrecord& Cal() const;  // the calibration read (or the uncalibrated defaults)

    struct Records;
    Records& Get() { return *records_; }
    const Records& Get() const { return *records_; }

private:
    std::unique_ptr<Records> records_;
};

// The newest CAL file of a camera not later than julianDate, named by prefix; empty when none.
std::string LatestCalFile(const std::string& calFolder, double julianDate, const std::string& prefix);

// Writes CameraTimeOffsets.txt at path, whole, keeping the rows of other runs that share the
// session folder (session_folder.h; base is the folder holding ORVI/). A file that cannot be
// written (a full disk, a missing folder) is reported in the log and on the console, and gives
// false: the end steps go on.
bool WriteTimeOffsets(const std::string& base, const std::string& path, const std::vector<int>& cameras,
                      const std::vector<const CameraRecords*>& records, CaptureLog& log);

}  // namespace capture
