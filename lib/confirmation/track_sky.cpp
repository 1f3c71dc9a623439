/*
 * Works out what a track's CAL file gives for the screen. The file is probed, then read. A missing
 * or damaged file is reported on the console, leaves a default CAL record and sets both peak
 * magnitudes to 9.9, so the caller can go on to the next track. With a readable file, photometry
 * runs on the CAL path, and the plate centre's right ascension is carried forward from the
 * calibration time to the track's date. Shower association then runs, and its callback projects
 * each shower index it is handed through the plate model onto a dial pointer. The TrackSky passed
 * in is shared output: its CAL record is overwritten and its shower index changes only on a match.
 */
#include "lib/confirmation/track_sky.h"

#include <cstdio>
#include <fstream>

#include "common/station/camera_sites.h"
#include "common/cal/plate_model.h"
#include "common/showers/shower_association.h"
#include "common/astro/time_coords.h"
#include "lib/confirmation/night_file.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::cal::RADecMidpoint2Polyxy;
using common::cal::TrackPhotometry;
using common::cal::TryReadCALfile;
using common::detections::FTPMeteorRecord;
using common::showers::IMOshowerRecord;
using common::station::CameraSiteRecord;

namespace confirmation {

void SkyForTrack(FTPMeteorRecord& track, double jd, const std::string& calFolder,
                 const IMOshowerRecord* showers, int32_t showerCount, Display& display,
                 TrackSky& sky) {
    // Cleared first, so no pointer of the previous track stays on the dial, even when this track
    // returns early.
    display.ClearDial();
    const std::string calPath = calFolder + track.calName;
    // Only a name that passes NightFile::BareName is opened; any other counts as missing without
    // touching the file system.
    bool present = NightFile::BareName(track.calName);
    if (present) {
        std::ifstream probe(calPath, std::ios::binary);
        present = static_cast<bool>(probe);
    }
    CameraSiteRecord site;
    std::string damage;
    // A damaged CAL file counts as none: the night's other tracks go on.
    if (present && !TryReadCALfile(calPath, *sky.cal, site, &damage)) {
        os::ConsoleWrite(common::text::Format("\n Damaged CAL file: %s \n\n", damage.c_str()));
        present = false;
    } else if (!present) {
        os::ConsoleWrite(common::text::Format("\n Missing CAL file %s \n\n", calPath.c_str()));
    }
    sky.calFound = present;
    if (!present) {
        *sky.cal = CALrecord{};
        track.peakMagnitude1 = track.peakMagnitude2 = 9.9;
        return;
    }
    TrackPhotometry(track, calPath);
    CALrecord& cal = *sky.cal;
    const double calJD = JulianDateTime(cal.year, cal.month, cal.day, cal.hour, cal.minute,
                                        cal.second, cal.millisecond);
    // Each day since calibration adds 2π × 1.00273785 rad. For example, 0.5 day adds about 3.1502,
    // so a centre of 4.0 rad becomes 7.1502, and the loop brings it down to 0.8670.
    double centreRA = cal.raCenterRad + (jd - calJD) * 2.0 * 3.141592654 * 1.00273785;
    while (centreRA > 6.283185308) centreRA -= 6.283185308;
    const common::showers::ShowerAssociation found = common::showers::AssociateShower(
        track, jd, cal.latitudeDeg, cal.longitudeDeg, showers, showerCount,
        common::showers::ConfirmationTiming(), [&](int32_t k) {
            double col = 0, row = 0;
            RADecMidpoint2Polyxy(showers[k].currentRA, showers[k].currentDec, centreRA,
                                 cal.decCenterRad, cal, col, row);
            display.DrawPointer(k, col, row);
        });
    // An index below zero means no shower fits, and sky.shower keeps whatever it held.
    if (found.index >= 0) {
        sky.shower = found.index;
        os::ConsoleWrite(common::text::Format(" Associated with Radiant %s\n", showers[found.index].code));
    }
}

void PrintTrackSummary(const FTPMeteorRecord& t) {
    // With no segments the end values are read at index 0, the same as the start.
    const int32_t last = t.segments > 0 ? t.segments - 1 : 0;
    os::ConsoleWrite(common::text::Format("\n Processing event %i of file %s \n\n", t.meteorNumber, t.ffName.c_str()));
    os::ConsoleWrite(common::text::Format("     Date/Time     %04d/%02d/%02d  %02d:%02d:%02d.%03d UT\n\n", t.year, t.month,
                                          t.day, t.hour, t.minute, t.second, t.millisecond));
    os::ConsoleWrite(common::text::Format("     Num Segments  %d \n", t.segments));
    os::ConsoleWrite(common::text::Format("     MLE SNR       %6.1lf \n", t.mle));
    os::ConsoleWrite(common::text::Format("     Binary SNR    %6.1lf \n\n", t.bin));
    os::ConsoleWrite(common::text::Format("     Start RA/Dec   %7.2lf  %7.2lf \n", t.ra[0], t.dec[0]));
    os::ConsoleWrite(common::text::Format("     End   RA/Dec   %7.2lf  %7.2lf \n\n", t.ra[last], t.dec[last]));
    os::ConsoleWrite(common::text::Format("     Start Row/Col  %7.2lf  %7.2lf \n", t.row[0], t.column[0]));
    os::ConsoleWrite(common::text::Format("     End   Row/Col  %7.2lf  %7.2lf \n\n", t.row[last], t.column[last]));
}

}  // namespace confirmation
