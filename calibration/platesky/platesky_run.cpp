/*
 * Drives one run. The whole detection file is read once to learn the track count, the cameras and
 * the night's last time. A second reader then streams the tracks one by one, and its header
 * supplies the FF and CAL folders. The calibration is reloaded only when the camera differs from
 * the previous track's, and the loaded file's site becomes the location for the next sunrise
 * lookup. Each track is calibrated in place and written to AppliedOutput, which is finished only
 * after the loop, so a fatal exit at any step leaves no copy.
 */
#include "calibration/platesky/platesky_run.h"

#include <cstdio>
#include <memory>

#include "calibration/platesky/applied_names.h"
#include "calibration/platesky/applied_output.h"
#include "calibration/platesky/cal_choice.h"
#include "common/detections/track_sky_positions.h"
#include "common/station/camera_sites.h"
#include "common/console/dialogs.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"

using common::astro::JulianDateTime;
using common::cal::TryReadCALfile;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorFile;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::detections::UniqueCameraList;
using common::station::CameraSiteRecord;
using common::station::ReadSiteFile4Camera;
using common::text::AppendBackslash;

namespace platesky {
namespace {

using common::text::Format;

// Seconds passed to FatalExit on every failure here; the success pause below is in milliseconds
// (2000 ms = 2 s).
constexpr double kFailurePause = 15.0;
constexpr double kDonePauseMs = 2000.0;

void PrintBanner() {
    const std::string rule(57, '=');
    os::ConsoleWrite("\n\n" + rule + "\n" + Format("  Meteor Station Platesky Tool    %4.2f    \n", kVersion) +
          rule + "\n\n");
}

void WarnOldVersion() {
    os::ConsoleWrite("\n WARNING\n PlateskyTool should only be run on Reprocessed\n");
    os::ConsoleWrite(" Detectinfo files of version 1.2 or greater\n");
    os::ConsoleWrite("\n Reason: Poorer Ra/Dec accuracy because 1 less significant\n");
    os::ConsoleWrite(" digit was written for row/col centroids\n");
}

// A CAL file that cannot be used (missing, damaged, a value out of its range such as a frame
// rate of 0, a fit order outside 1..3) leaves the camera without a calibration: the run ends
// with a message naming the file, and no copy is left (the output's fatal hook removes it).
void LoadCalibration(const std::string& path, common::detections::SkyCalibration& calibration) {
    std::string error;
    if (!TryReadCALfile(path, calibration.cal, calibration.site, &error)) {
        // Exit code 1, and the message carries the reader's own error text.
        os::FatalExit(Format("\n ERROR\n %s - aborting\n", error.c_str()), 1, kFailurePause);
    }
    // Runs only after a successful read, on the record and site just filled in.
    common::detections::PrepareCalibration(calibration);
}

// The CAL folder from the header, or the one the operator navigates to when it does not exist.
std::string CalFolderToUse(const std::string& inputPath, std::string calFolder) {
    if (!os::FolderExists(calFolder)) {
        os::ConsoleWrite(" ERROR ==> The path to the CAL folder in the header of:\n");
        os::ConsoleWrite(Format("           %s\n", inputPath.c_str()));
        os::ConsoleWrite("           does not exist. Navigate to the Calibration folder\n\n");
        os::ConsoleWrite(Format(" Path tried= %s\n", calFolder.c_str()));
        // The dialog replaces calFolder, which is this function's own copy.
        common::console::BrowseForCALfolder(calFolder);
    }
    // The separator is appended so that calFolder + name and calFolder + "CameraSites.txt" form
    // paths.
    AppendBackslash(calFolder);
    return calFolder;
}

// Chooses and reads the calibration for the track's camera: the newest CAL file not later than
// the sunrise after the night's last track, at the site given (that of the previous CAL file,
// or the first camera's).
void ChooseCalibration(const FTPMeteorRecord& track, const std::string& calFolder, double jdLast,
                       double latitude, double longitudeWest, common::detections::SkyCalibration& calibration) {
    bool noSunrise = false;
    // Uses the date of the current track but the end of the whole night, so every camera's file is
    // chosen for the same sunrise window.
    const double jdRise = SunriseAfterNight(track.year, track.month, track.day, latitude,
                                            longitudeWest, jdLast, &noSunrise);
    if (noSunrise) {
        // Latitude is held in radians; the factor 180/π prints it in degrees.
        os::ConsoleWrite(Format(" WARNING: the sun does not rise on %04d-%02d-%02d at latitude %.4f (polar day or"
                     " night):\n          CAL files up to a day after the last track are used\n",
                     track.year, track.month, track.day, latitude * 57.29577951));
    }
    std::string name;
    if (!ChooseCALfile(calFolder, track.camera, jdRise, name)) {
        os::FatalExit(Format("\n ERROR\n No calibration file for camera number %d - aborting\n",
                             track.camera),
                      1, kFailurePause);
    }
    // A file that exists but cannot be used still ends the run inside LoadCalibration.
    LoadCalibration(calFolder + name, calibration);
}

}  // namespace

int RunPlatesky(const std::vector<std::string>& args) {
    PrintBanner();

    std::string inputPath;
    // Only exactly one argument is taken as the path; none or several open the dialog.
    if (args.size() == 1) inputPath = args[0];
    else common::console::SelectFTPdetectinfoFile(inputPath);

    auto info = std::make_unique<FTPMeteorFileInfo>();
    UniqueCameraList cameras;
    const int32_t trackCount = ReadFTPMeteorFile(inputPath, *info, cameras);
    // Only a warning; older files are still processed.
    if (info->version < 1.2) WarnOldVersion();
    // Both checks protect the trackCount - 1 index and the cameras.cameras[0] lookup further down.
    if (trackCount <= 0 || cameras.cameras.empty()) {
        os::FatalExit("\n ERROR\n The FTP_detectinfo file has no tracks - aborting\n", 1, kFailurePause);
    }
    // The last entry of the reader's index picks the Julian date that serves as the end of the
    // night for every camera.
    const double jdLast = info->julianDates[static_cast<size_t>(info->index[trackCount - 1])];

    // Single tracks from here on.
    auto reading = std::make_unique<FTPMeteorFileInfo>();
    // A separate reader goes through the tracks from the start, one at a time, and its header
    // supplies both folders.
    if (!ReadFTPMeteorHeader(inputPath, *reading)) {
        os::FatalExit(Format("\n ERROR\n Cannot read the header of %s - aborting\n", inputPath.c_str()), 1,
                      kFailurePause);
    }
    const std::string ffFolder = reading->ffFolder;
    // A missing FF folder only warns, because it is just copied into the output's header.
    if (!os::FolderExists(ffFolder)) {
        os::ConsoleWrite(" ERROR ==> The path to the FF folder in the header of:\n");
        os::ConsoleWrite(Format("           %s\n", inputPath.c_str()));
        os::ConsoleWrite("           does not exist. This is a mismatch but we will continue\n\n");
    }
    const std::string calFolder = CalFolderToUse(inputPath, reading->calFolder);

    CameraSiteRecord firstSite;
    // Seeds the site for the first sunrise lookup; later lookups use the site of the previously
    // loaded CAL file.
    ReadSiteFile4Camera(cameras.cameras[0], calFolder + "CameraSites.txt", firstSite);
    double latitude = firstSite.latitude;
    double longitudeWest = firstSite.longitude;

    AppliedOutput output;
    // Created only after the header, folders and site file were read, so failures there leave no
    // file at all.
    output.Create(AppliedFileName(inputPath), ffFolder, calFolder);
    os::ConsoleWrite("\n Looping over meteor events in Detectinfo \n");

    auto calibration = std::make_unique<common::detections::SkyCalibration>();
    // Never compared on the first track, because i == 1 forces a load.
    int32_t previousCamera = 0;
    for (int32_t i = 1; i <= trackCount; ++i) {
        os::ConsoleWrite(Format("Processing detect %i of %i\n", i, trackCount));
        // Example: with trackCount 5, a failure at i = 4 reports "ended after 3 of its 5 tracks",
        // and the hook removes the partial copy.
        if (!ReadFTPMeteorTrack(*reading)) {
            os::FatalExit(Format("\n ERROR\n %s ended after %d of its %d tracks - aborting\n",
                                 inputPath.c_str(), i - 1, trackCount),
                          1, kFailurePause);
        }
        FTPMeteorRecord& track = reading->record;
        const double jdTrack = JulianDateTime(track.year, track.month, track.day, track.hour,
                                              track.minute, track.second, track.millisecond);
        // A camera that reappears after another one is loaded again, possibly at a different site.
        if (i == 1 || track.camera != previousCamera) {
            ChooseCalibration(track, calFolder, jdLast, latitude, longitudeWest, *calibration);
            latitude = calibration->site.latitude;
            longitudeWest = calibration->site.longitude;
            previousCamera = track.camera;
        }
        // Writes the sky positions into reading->record itself, which is then written out
        // unchanged otherwise.
        common::detections::ApplyCalibration(*calibration, jdTrack, track);
        output.Write(track);
    }
    // The count matches the tracks written, because the loop exits fatally on any short read.
    output.Finish(trackCount);
    reading->reader.Close();

    os::ConsoleWrite("\n Done with Platesky processing \n");
    // The pause before returning 0; failures pause inside FatalExit instead.
    os::SleepMs(kDonePauseMs);
    return 0;
}

}  // namespace platesky
