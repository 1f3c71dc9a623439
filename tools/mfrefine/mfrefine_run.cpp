/*
 * Reads an FTPdetectinfo file track by track, decompresses each track's frames from the FF folder,
 * refines the track with the matched filter, and then recomputes its photometry, sky coordinates
 * and shower from its CAL file when that file reads cleanly. Each track whose frames load is
 * written to the refined file, and a dated line with its shower code, camera and magnitude goes to
 * the association file. A shower table and the count of unassociated tracks close that file. The
 * shower calendar is read once, at the first calibrated track, into the Showers record shared by
 * all tracks, whose per-shower counts grow as tracks are associated.
 */
#include "tools/mfrefine/mfrefine_run.h"

#include <cstdio>
#include <memory>

#include "common/station/camera_sites.h"
#include "common/text/crlf_text_file.h"
#include "common/console/dialogs.h"
#include "common/ff/ff_file.h"
#include "common/ff/ff_work_record.h"
#include "common/text/format.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/showers/shower_association.h"
#include "common/showers/showers.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "common/detections/track_sky_positions.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "tools/mfrefine/mf_refine_track.h"
#include "lib/pso/particle_swarm.h"

using common::astro::JulianDateTime;
using common::cal::TrackPhotometry;
using common::cal::TryReadCALfile;
using common::detections::CloseFTPMeteorFile;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::OpenFTPMeteorFile;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::detections::WriteFTPMeteorRecord;
using common::ff::MTPcompression_UChar_FileRead;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;
using common::text::AppendBackslash;

namespace mfrefine {
namespace {

using common::text::Format;

constexpr double kVersion = 2.30;
constexpr double kFailurePause = 15.0;
constexpr double kDonePauseMs = 2000.0;
// Peak magnitude written when a track has no photometry; it appears as +9.9 in the association
// lines.
constexpr double kNoMagnitude = 9.9;
const char* const kPass1Config = "PSO_MatchedFilter_Pass1_Config.txt";
const char* const kPass2Config = "PSO_MatchedFilter_Pass2_Config.txt";
const char* const kAssociationName = "RadiantAssocRefined.txt";

// Any nonzero status from the reader ends the program with exit code 1, so a returned config was
// always read successfully.
pso::PSOconfig ReadPassConfig(const char* name) {
    pso::PSOconfig config;
    if (pso::ParticleSwarm_ReadConfig(name, config) != 0) {
        os::FatalExit(Format(" Cannot open %s for reading \n", name), 1, kFailurePause);
    }
    return config;
}

// The showers of the night, read at the first track that reaches its sky coordinates.
struct Showers {
    // read guards the single calendar read; count is how many leading slots of list are filled,
    // and each record's count field is incremented by RunMfrefine.
    bool read = false;
    int32_t count = 0;
    IMOshowerRecord list[IMO_SHOWER_SLOTS] = {};
};

// What the track's CAL file gives.
enum class TrackCal { Present, Missing, Damaged };

// Reads the track's CAL file into calibration; *damage says what is wrong with a damaged one.
TrackCal ReadTrackCal(const FTPMeteorRecord& track, const std::string& calFolder,
                      common::detections::SkyCalibration& calibration, std::string* damage) {
    const std::string calPath = calFolder + track.calName;
    // The name must be nonempty and free of slashes and backslashes, so calPath stays inside
    // calFolder; an empty name would otherwise make calPath the folder itself.
    const bool present = !track.calName.empty() && track.calName.find_first_of("/\\") == std::string::npos &&
                         os::FileExists(calPath);
    if (!present) return TrackCal::Missing;
    // Only a file that exists but that TryReadCALfile rejects counts as Damaged, with the reader's
    // message left in *damage.
    return TryReadCALfile(calPath, calibration.cal, calibration.site, damage) ? TrackCal::Present : TrackCal::Damaged;
}

// Sky coordinates, photometry and shower of a refined track from its CAL file. Returns the
// index of the track's shower, or -1. A CAL file that is missing leaves the sky coordinates as
// read and the peak magnitudes at 9.9.
int32_t SkyAndShower(FTPMeteorRecord& track, const std::string& calFolder, TrackCal cal,
                     common::detections::SkyCalibration& calibration, double jdTrack, Showers& showers) {
    const std::string calPath = calFolder + track.calName;
    if (cal != TrackCal::Present) {
        os::ConsoleWrite(Format("\n Missing CAL file %s \n\n", calPath.c_str()));
        // Both peak magnitudes are marked, and the sky coordinates are not touched.
        track.peakMagnitude1 = track.peakMagnitude2 = kNoMagnitude;
        return -1;
    }
    // Photometry comes first; the calibration is then prepared and applied at the track's time to
    // recompute the sky coordinates, which the shower test below needs.
    TrackPhotometry(track, calPath);
    common::detections::PrepareCalibration(calibration);
    common::detections::ApplyCalibration(calibration, jdTrack, track);
    // The calendar is read with the first calibrated track's date. If no track has a usable CAL
    // file it is never read, showers.count stays 0, and the closing table lists no shower.
    if (!showers.read) {
        showers.count = ReadIMOcalendar(jdTrack, showers.list);
        showers.read = true;
    }
    return common::showers::ShowerOfTrackWithoutZenithAttraction(track, jdTrack, jdTrack, calibration.cal.latitudeDeg,
                                                                 calibration.cal.longitudeDeg, showers.list, showers.count);
}

}  // namespace

std::string RefinedFileName(const std::string& inputPath) {
    static const std::string ending = ".txt";
    const size_t separator = inputPath.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    // The size test keeps ".txt" inside the name: "logs/a.txt" gives "logs/aR.txt", "x/.txt" gives
    // "x/R.txt", and "d.txt/x" gives "d.txt/xR.txt". The comparison is case-sensitive, so "a.TXT"
    // gives "a.TXTR.txt".
    if (inputPath.size() - nameStart >= ending.size() &&
        inputPath.compare(inputPath.size() - ending.size(), ending.size(), ending) == 0) {
        return inputPath.substr(0, inputPath.size() - ending.size()) + "R" + ending;
    }
    return inputPath + "R" + ending;
}

int RunMfrefine(const std::vector<std::string>& args) {
    const std::string rule(57, '=');
    os::ConsoleWrite("\n\n" + rule + "\n" + Format("  Meteor Station Refinement via MF  %4.2f \n", kVersion) + rule + "\n\n");

    std::string inputPath;
    if (!args.empty()) {
        inputPath = args[0];
    } else {
        common::console::SelectFTPdetectinfoFile(inputPath);
    }
    RefineSettings settings;
    // One 5 x 5 kernel with sigma 1.2 is built here and shared by every track's refinement.
    settings.kernel = GaussianPSF(kPSFsize, kPSFsigma);
    // Both settings files are read before the input file is checked, so a bad settings file ends
    // the program with code 1 even when the input is also bad.
    settings.pass1 = ReadPassConfig(kPass1Config);
    settings.pass2 = ReadPassConfig(kPass2Config);

    if (!common::text::TextFileReadable(inputPath)) {
        os::FatalExit(Format(" Cannot open FTP detection log file %s for reading \n", inputPath.c_str()), 1,
                      kFailurePause);
    }
    auto info = std::make_unique<FTPMeteorFileInfo>();
    ReadFTPMeteorHeader(inputPath, *info);
    // Leading blanks are trimmed and separators made portable, and a trailing separator is
    // appended so file names can be concatenated directly.
    std::string ffFolder = common::text::PortablePath(common::text::TrimLeft(info->ffFolder));
    std::string calFolder = common::text::PortablePath(common::text::TrimLeft(info->calFolder));
    AppendBackslash(ffFolder);
    AppendBackslash(calFolder);

    const std::string refinedPath = RefinedFileName(inputPath);
    OpenFTPMeteorFile(refinedPath, ffFolder.empty() ? "./" : ffFolder, calFolder);
    const std::string associationPath = ffFolder + kAssociationName;
    common::text::CrLfTextFile association;
    if (!association.Create(associationPath)) {
        os::FatalExit(Format(" Cannot open FTP radiant association file %s for writing \n", associationPath.c_str()),
                      2, kFailurePause);
    }
    association.Line(ffFolder);
    association.Line(std::string(90, '-'));
    const int32_t trackCount = info->meteorCount;
    os::ConsoleWrite(Format(" Reading %li tracks from the FTPdetectinfo file\n\n\n", static_cast<long>(trackCount)));

    auto showers = std::make_unique<Showers>();
    common::ff::FFWorkRecord ff;
    int32_t counted = 0;
    // The loop stops at the header's meteorCount or when the reader runs out, whichever comes
    // first; k counts every record read, skipped ones included.
    for (int32_t k = 0; k < trackCount && ReadFTPMeteorTrack(*info); ++k) {
        auto track = std::make_unique<FTPMeteorRecord>(info->record);
        track->ffName = common::text::TrimRight(common::text::TrimLeft(track->ffName));
        track->calName = common::text::TrimRight(common::text::TrimLeft(track->calName));
        // The track's own time stamp sets the date used for the calibration and the shower
        // calendar.
        const double jdTrack = JulianDateTime(track->year, track->month, track->day, track->hour, track->minute,
                                              track->second, track->millisecond);
        const bool safeName = !track->ffName.empty() && track->ffName.find_first_of("/\\") == std::string::npos;
        // Frames are decompressed into the one reused ff.state; a nonzero status means they could
        // not be read.
        if (!safeName || MTPcompression_UChar_FileRead((ffFolder + track->ffName).c_str(), &ff.state) != 0) {
            continue;  // no frames: the track is left out of both outputs
        }
        // Numbering is by position in the file, so skipped tracks leave gaps.
        os::ConsoleWrite(Format("\n Working on %i of %i \n", k + 1, trackCount));
        auto calibration = std::make_unique<common::detections::SkyCalibration>();
        std::string damage;
        const TrackCal cal = ReadTrackCal(*track, calFolder, *calibration, &damage);
        int32_t shower = -1;
        if (cal == TrackCal::Damaged) {
            // Refined points would not lie where the sky coordinates read with the track put them,
            // and the CAL file cannot give new ones: the track keeps its points and its sky.
            os::ConsoleWrite(Format("\n Damaged CAL file: %s \n The track is written as read, unrefined \n\n",
                                    damage.c_str()));
            track->peakMagnitude1 = track->peakMagnitude2 = kNoMagnitude;
        } else {
            // Refinement runs before SkyAndShower so that the sky coordinates come from the
            // refined points; with a missing CAL file the track is refined but keeps the sky it
            // was read with.
            RefineTrack(*track, ff.state, settings);
            shower = SkyAndShower(*track, calFolder, cal, *calibration, jdTrack, *showers);
        }
        // Damaged tracks are counted too; counted becomes the record count given to
        // CloseFTPMeteorFile and the base of the Unknown total.
        ++counted;
        std::string error;
        if (!WriteFTPMeteorRecord(0, *track, &error)) {
            os::FatalExit(Format(" Cannot write the refined file %s: %s \n", refinedPath.c_str(), error.c_str()), 2,
                          kFailurePause);
        }
        // Unassociated tracks get "spo"; otherwise the shower's code is cut to its first three
        // characters and that shower's count grows.
        std::string code = "spo";
        if (shower >= 0) {
            ++showers->list[shower].count;
            code = std::string(showers->list[shower].code).substr(0, 3);
        }
        // Month/day/year, time to the millisecond, code, three-digit camera, then peakMagnitude2
        // signed to one decimal, for example "+9.9".
        association.Line(Format("%02d/%02d/%04d  %02d:%02d:%02d.%03d  %s  %03d  %+4.1lf", track->month, track->day,
                                track->year, track->hour, track->minute, track->second, track->millisecond,
                                code.c_str(), track->camera, track->peakMagnitude2));
    }
    info->reader.Close();

    association.Line(std::string(90, '-'));
    association.Line("Shower   Count");
    association.Line("-------  -----");
    int32_t showerTracks = 0;
    for (int32_t s = 0; s < showers->count; ++s) {
        association.Line(Format("    %s  %5d", showers->list[s].code, showers->list[s].count));
        showerTracks += showers->list[s].count;
    }
    // Unknown is counted minus the associated tracks, so it includes damaged tracks and those with
    // a missing CAL file.
    association.Line(Format("Unknown  %5d", counted - showerTracks));
    if (!association.Close()) {
        os::FatalExit(Format(" Cannot write FTP radiant association file %s \n", associationPath.c_str()), 2,
                      kFailurePause);
    }
    std::string error;
    // The refined file is completed last, with the number of records written; a failure here exits
    // with code 2.
    if (!CloseFTPMeteorFile(0, counted, &error)) {
        os::FatalExit(Format(" Cannot complete the refined file %s: %s \n", refinedPath.c_str(), error.c_str()), 2,
                      kFailurePause);
    }
    os::ConsoleWrite("\n Done with processing \n");
    // Pauses 2000 ms before returning 0.
    os::SleepMs(kDonePauseMs);
    return 0;
}

}  // namespace mfrefine
