/*
 * Runs showermatch end to end. It prints the banner, takes the detection file path from the first
 * argument or from a dialog, opens both association lists in the file's FF folder, then reads the
 * tracks one at a time. Each track of at least five segments gets its CAL file read and its shower
 * association computed. The track is then listed under its shower or as sporadic. The counts stay
 * in the showers array that both trailers read, so both lists end with the same table.
 */
#include "tools/showermatch/showermatch_run.h"

#include <cstdio>
#include <fstream>

#include "common/station/camera_sites.h"
#include "common/console/dialogs.h"
#include "common/cal/plate_model.h"
#include "common/showers/shower_association.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "lib/confirmation/night_file.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "tools/showermatch/association_list.h"

using common::astro::CalendarDateTime;
using common::cal::CALrecord;
using common::cal::TrackPhotometry;
using common::cal::TryReadCALfile;
using common::detections::FTPMeteorRecord;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;
using common::station::CameraSiteRecord;

namespace showermatch {
namespace {

using common::text::Format;

// This pause is passed to FatalExit for file failures, while the cancelled-dialog exit passes 0.
constexpr double kFailurePause = 15.0;
// Tracks with fewer segments are skipped but still counted in night.Count(), so they appear under
// Unknown.
constexpr int32_t kFewestSegments = 5;

// What the sky says about one track: its peak magnitude and the shower it comes from.
struct TrackResult {
    bool calFound = false;
    common::showers::ShowerAssociation association;
};

// Reads the track's CAL file (a missing or damaged one gives no magnitude and no shower), then
// the photometry and the association as the confirmation program makes it.
TrackResult Associate(FTPMeteorRecord& track, double jd, const std::string& calFolder,
                      const IMOshowerRecord* showers, int32_t showerCount) {
    TrackResult result;
    const std::string calPath = calFolder + track.calName;
    // A name that BareName rejects is treated as missing without any attempt to open it.
    bool present = confirmation::NightFile::BareName(track.calName);
    if (present) {
        // The file is opened only to test that it can be read, and the stream is closed at the end
        // of the block.
        std::ifstream probe(calPath, std::ios::binary);
        present = static_cast<bool>(probe);
    }
    CALrecord cal;
    CameraSiteRecord site;
    std::string damage;
    if (!present) {
        os::ConsoleWrite(Format("\n Missing CAL file %s \n\n", calPath.c_str()));
    } else if (!TryReadCALfile(calPath, cal, site, &damage)) {
        os::ConsoleWrite(Format("\n Damaged CAL file: %s \n\n", damage.c_str()));
        present = false;
    }
    if (!present) {
        // Without a usable CAL file, both peak magnitudes become 9.9 and the function returns with
        // calFound false and the association left at its default.
        track.peakMagnitude1 = track.peakMagnitude2 = 9.9;
        return result;
    }
    result.calFound = true;
    // Photometry runs first, so the association is computed on the track as TrackPhotometry left
    // it.
    TrackPhotometry(track, calPath);
    result.association = common::showers::AssociateShower(track, jd, cal.latitudeDeg, cal.longitudeDeg, showers,
                                                          showerCount, common::showers::ConfirmationTiming());
    return result;
}

// The UT of the track's first measured point, as the rows give it.
std::string RowTime(const FTPMeteorRecord& track, double jd) {
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The first point's frame is converted to days: frame 20 at 25 Hz is 0.8 s, which prints as
    // .800 after the file's start.
    CalendarDateTime(jd + track.frame[0] / track.frameRate / 86400.0, y, mo, d, h, mi, s, ms);
    return Format("%02d/%02d/%04d  %02d:%02d:%02d.%03d", mo, d, y, h, mi, s, ms);
}

void CreateList(AssociationList& list, const std::string& path, const std::string& ffFolder) {
    // A list that cannot be created ends the program with code 2 before any track is read.
    if (!list.Create(path, ffFolder)) {
        os::FatalExit(Format(" Cannot open radiant association file %s for writing \n", path.c_str()), 2,
                      kFailurePause);
    }
}

void CloseList(AssociationList& list) {
    if (!list.Close()) {
        os::FatalExit(Format(" Cannot write radiant association file %s \n", list.Path().c_str()), 2,
                      kFailurePause);
    }
}

}  // namespace

int RunShowermatch(const std::vector<std::string>& args) {
    os::ConsoleWrite("\n" + std::string(57, '=') + "\n");
    os::ConsoleWrite(Format("  Meteor Station Radiant Association  %4.2f \n", kVersion));
    os::ConsoleWrite(std::string(57, '=') + "\n\n");

    std::string path = args.empty() ? std::string() : args[0];
    // An empty first argument also opens the dialog. The dialog's "CANCEL" result ends the program
    // with code 1 and no pause.
    if (path.empty()) {
        common::console::SelectFTPdetectinfoFile(path);
        if (path == "CANCEL") os::FatalExit(" No FTPdetectinfo file to associate: nothing done", 1, 0.0);
    }

    confirmation::NightFile night;
    if (!night.Open(path)) {
        os::FatalExit(Format(" Cannot open FTP detection log file %s for reading \n", path.c_str()) +
                          "\n Enter CR to exit program \n",
                      1, kFailurePause);
    }
    const std::string& ffFolder = night.FFFolder();
    AssociationList showerList, sporadicList;
    // Both lists go into the FF folder named by the detection file's header, not into the working
    // folder.
    CreateList(showerList, ffFolder + kShowersFile, ffFolder);
    CreateList(sporadicList, ffFolder + kSporadicsFile, ffFolder);
    os::ConsoleWrite(Format(" Reading %li tracks from the FTPdetectinfo file\n\n\n", static_cast<long>(night.Count())));

    IMOshowerRecord showers[IMO_SHOWER_SLOTS] = {};
    int32_t showerCount = 0;
    bool calendarRead = false;
    FTPMeteorRecord track;
    double jd = 0.0;
    while (night.Next(track, jd)) {
        if (track.segments < kFewestSegments) continue;
        // The calendar is read once, with the Julian date of the first track that passes the
        // segment check. If every track is short, showerCount stays 0 and the trailers list only
        // Unknown.
        if (!calendarRead) {
            showerCount = ReadIMOcalendar(jd, showers);
            calendarRead = true;
        }
        const TrackResult result = Associate(track, jd, night.CALFolder(), showers, showerCount);
        // A non-negative index names a slot of showers, which is counted and whose code goes into
        // the row. A negative index sends the track to the sporadic list.
        const int32_t k = result.association.index;
        if (k >= 0) {
            ++showers[k].count;
            // The radiant elevation is converted from radians to degrees using the 3.141592654
            // literal, and the test recomputes it with the same literal.
            showerList.Row(Format("%s  %s  %+4.1lf  %06d  %+5.1lf", RowTime(track, jd).c_str(), showers[k].code,
                                  track.peakMagnitude2, track.camera,
                                  result.association.radiantElevation * 180.0 / 3.141592654));
        } else {
            sporadicList.Row(Format("%s  %s  %+4.1lf  %06d", RowTime(track, jd).c_str(), "SPO",
                                    track.peakMagnitude2, track.camera));
        }
    }

    // Both trailers use the same counts and total, so they are identical. meteorCount includes
    // skipped tracks and tracks without a CAL file.
    sporadicList.Trailer(showers, showerCount, night.Count());
    CloseList(sporadicList);
    showerList.Trailer(showers, showerCount, night.Count());
    CloseList(showerList);
    os::ConsoleWrite("\n Done with processing \n");
    os::SleepMs(1000.0);
    return 0;
}

}  // namespace showermatch
