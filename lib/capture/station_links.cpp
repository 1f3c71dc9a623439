/*
 * Wraps the common library's calendar, sun, reprocess, site, CAL and time-offset routines behind
 * small capture functions and the CameraRecords class. CameraRecords holds each camera's CAL and
 * site records in a heap-allocated Records struct, so the header needs only a forward declaration
 * of CALrecord. The site must be read before Uncalibrated or the frame-rate getters are used,
 * since those take the site's frame rate. WriteTimeOffsets builds the offsets table from the
 * cameras' site records and reports a failed write instead of stopping.
 */
#include "lib/capture/station_links.h"

#include "lib/capture/session_folder.h"
#include "common/cal/cal_file.h"
#include "common/station/camera_sites.h"
#include "common/station/camera_time_offsets.h"
#include "common/cal/plate_model.h"
#include "common/station/reprocess_parameters.h"
#include "common/astro/time_coords.h"

using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;
using common::astro::SunAltitudeCrossings;
using common::cal::CALrecord;
using common::cal::LatestCALfile;
using common::cal::TryReadCALfile;
using common::cal::UncalibratedCAL;
using common::station::CameraSiteRecord;
using common::station::CameraTimeOffsetsText;
using common::station::ReadReprocessParameters;
using common::station::ReadSiteFile4Camera;
using common::station::ReprocessParameterRecord;

namespace capture {

// Pairs the calibration and site records so both read and uncalibrated paths fill the same CAL
// record that Cal() returns.
struct CameraRecords::Records {
    CALrecord cal;
    CameraSiteRecord site;
};

const CALrecord& CameraRecords::Cal() const { return records_->cal; }

double JulianDate(const os::UtcTime& t) {
    return JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

os::UtcTime CalendarDate(double julianDate) {
    os::UtcTime t;
    CalendarDateTime(julianDate, t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    return t;
}

void SunCrossings(const os::UtcTime& date, double elevationDegrees, double latitudeRadians,
                  double longitudeWestRadians, double* evening, double* morning) {
    SunAltitudeCrossings(date.year, date.month, date.day, elevationDegrees, latitudeRadians,
                         longitudeWestRadians, *evening, *morning);
}

// The whole record is read only to return its interleave field.
int ReprocessInterleaveFlag(const std::string& path) {
    ReprocessParameterRecord parameters;
    ReadReprocessParameters(path, parameters);
    return parameters.interleave;
}

CameraRecords::CameraRecords() : records_(std::make_unique<Records>()) {}
CameraRecords::~CameraRecords() = default;

void CameraRecords::ReadSite(const std::string& siteFile, int camera) {
    ReadSiteFile4Camera(camera, siteFile, records_->site);
}

bool CameraRecords::ReadCal(const std::string& calPath, std::string* error) {
    return TryReadCALfile(calPath, records_->cal, records_->site, error);
}

// Fills the CAL record with defaults for the session time, taking the frame rate from the site
// record read earlier by ReadSite.
void CameraRecords::Uncalibrated(const os::UtcTime& t) {
    UncalibratedCAL(records_->site.frameRate, t.year, t.month, t.day, t.hour, t.minute, t.second,
                    t.millisecond, records_->cal);
}

// A CAL frame rate that is zero or negative counts as unset: with a CAL rate of 0.0 and a site
// rate of 25.0, this returns 25.0.
double CameraRecords::CalFrameRate() const {
    return records_->cal.frameRate > 0.0 ? records_->cal.frameRate : records_->site.frameRate;
}
double CameraRecords::SiteFrameRate() const { return records_->site.frameRate; }
double CameraRecords::Latitude() const { return records_->site.latitude; }
double CameraRecords::LongitudeWest() const { return records_->site.longitude; }

// A nonzero return from the library means no file was found, and that is mapped to an empty name.
std::string LatestCalFile(const std::string& calFolder, double julianDate, const std::string& prefix) {
    std::string name;
    return LatestCALfile(calFolder, julianDate, prefix, name) == 0 ? name : std::string();
}

bool WriteTimeOffsets(const std::string& base, const std::string& path, const std::vector<int>& cameras,
                      const std::vector<const CameraRecords*>& records, CaptureLog& log) {
    // The library takes the camera numbers as int32_t, so they are copied into a vector of that
    // type.
    std::vector<int32_t> numbers(cameras.begin(), cameras.end());
    std::vector<CameraSiteRecord> sites;
    // Sites are taken in the order of records, so records[i] must belong to cameras[i] for each
    // row of the table to match.
    for (const CameraRecords* r : records) sites.push_back(r->Get().site);
    const std::string table = CameraTimeOffsetsText(static_cast<int32_t>(numbers.size()), numbers, sites);
    std::string error;
    // On failure the error text is logged to both outputs and false is returned, so the caller's
    // end steps continue.
    if (WriteSharedTimeOffsets(base, path, table, cameras, &error)) return true;
    log.Both(" ===> %s: the camera time offsets are not saved\n", error.c_str());
    return false;
}

}  // namespace capture
