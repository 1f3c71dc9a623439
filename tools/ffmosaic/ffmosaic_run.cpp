/*
 * Builds an all-sky mosaic TIFF from the FF files of every camera near the picked one. It asks for
 * a display plane and a minimum elevation, then reads the picked FF file and lists its folder. It
 * reads the sites file of the chosen CAL folder and keeps the cameras within 10 km that have FF
 * files. Each camera gets its newest CAL file, its FF file nearest in time and its pointing and
 * field radius. Each pixel of a zenith-centred projection is then painted through PaintPoint,
 * stretched and written beside the FF files. One FFRecord is shared by all these reads, and the
 * listing file stays in the working folder until the normal end.
 */
#include "tools/ffmosaic/ffmosaic_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>

#include "common/station/camera_sites.h"
#include "common/console/dialogs.h"
#include "common/ff/ff_file.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/text/text_lines.h"
#include "common/image/tiff_writer.h"
#include "common/astro/time_coords.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/listing.h"
#include "tools/ffmosaic/mosaic_image.h"
#include "common/console/prompts.h"

using common::astro::AzimElev2RADec;
using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2Standard;
using common::astro::Standard2RADec;
using common::cal::CALrecord;
using common::cal::LatestCALfile;
using common::cal::Polyxy2Standard;
using common::cal::ReadCALfile;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::station::CameraSiteRecord;
using common::station::ReadSiteFile4Camera;
using common::station::ReadSiteFileAllCameras;
using common::text::AppendBackslash;
using common::text::SplitPathName;

using common::image::TiffFileWriteBytes;

namespace ffmosaic {
namespace {

using common::text::Format;

constexpr double kFailurePause = 15.0;
// Degrees per radian: dividing degrees by it gives radians.
constexpr double kDeg = 57.2957795;
constexpr size_t kMaxCameras = 1000;  // MAXUNIQUE
constexpr int32_t kLastCamera = 999999;
// A camera farther than this from the picked camera's site, along the ground, is left out of the
// mosaic.
constexpr double kNearbyKm = 10.0;
// The mosaic is square, so this bounds its side in pixels.
constexpr long kTiffLimit = 65535;

[[noreturn]] void Fail(const std::string& message, double pause = kFailurePause) { os::FatalExit(message, 1, pause); }

// The FF file work record, released however the run ends normally.
struct FFRecord {
    FFcompressionState state;
    FFRecord() { MTPcompression_UChar_MemReset(&state); }
    ~FFRecord() { MTPcompression_UChar_MemCleanup(&state); }
};

// A nonzero result from the reader ends the run.
void ReadFF(const std::string& path, FFRecord& ff) {
    if (MTPcompression_UChar_FileRead(path.c_str(), &ff.state) != 0) {
        Fail(Format("ERROR ===> File %s is corrupt, restart and select another FF file\n", path.c_str()));
    }
}

double JulianDateOf(const common::ff::FFNameFields& f) {
    return JulianDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
}

// A listed FF file: its bare name (cut as the names are) and its fields.
struct ListedFF {
    std::string name;
    common::ff::FFNameFields fields;
    double julianDate = 0.0;
};

// The FF*.bin names of the folder, sorted ignoring case, through the listing file of the working
// folder (kept there until the normal end). Lines that are no FF names are passed over.
std::vector<ListedFF> ListFolder(const std::string& folder) {
    {
        // The block closes the stream, so the listing is fully written before the reader opens it.
        std::ofstream listing(kListingFile, std::ios::binary | std::ios::trunc);
        for (const os::FolderEntry& entry : os::ListFolder(folder, "FF*.bin", os::ListWhat::Files)) {
            listing << entry.name << "\r\n";
        }
    }
    common::text::TextLineReader reader;
    if (!reader.Open(kListingFile)) {
        Fail(" FF file directory listing not found (not generated)\n Enter any number and CR to exit program \n");
    }
    std::vector<ListedFF> listed;
    for (std::string line; reader.ReadLine(line);) {
        line = common::text::TrimRight(line);
        line = common::ff::CutFFListingLine(line);
        const std::optional<common::ff::FFNameFields> fields = common::ff::ParseFFName(line, true);
        if (!fields) {
            os::ConsoleWrite(Format(" Passing over %s: no FF file name \n", line.c_str()));
            continue;
        }
        // The cut name is kept, because it is later joined to the FF folder to open the file.
        listed.push_back({line, *fields, JulianDateOf(*fields)});
    }
    return listed;
}

// Spherical law of cosines with latitude and longitude in radians and an Earth radius of 6378 km.
// The clamp keeps acos defined when rounding pushes c just past 1, as for two rows of the same
// site.
double GroundDistanceKm(const CameraSiteRecord& a, const CameraSiteRecord& b) {
    const double c = std::cos(a.latitude) * std::cos(b.latitude) * std::cos(b.longitude - a.longitude) +
                     std::sin(a.latitude) * std::sin(b.latitude);
    return 6378.0 * std::acos(std::clamp(c, -1.0, 1.0));
}

// The cameras of the sites file, ascending, with a frame rate, within 10 km of the reference
// site and with an FF file in the listing.
std::vector<int32_t> ScanCameras(const std::string& sitesPath, const CameraSiteRecord& reference,
                                 const std::vector<ListedFF>& listing) {
    std::vector<CameraSiteRecord> sites = ReadSiteFileAllCameras(sitesPath);
    // Ascending camera numbers make cameras[0] the lowest number, and its site becomes the
    // projection's centre.
    std::sort(sites.begin(), sites.end(), [](const auto& a, const auto& b) { return a.camera < b.camera; });
    std::vector<int32_t> cameras;
    for (const CameraSiteRecord& site : sites) {
        // Only camera numbers 1 to 999999 with a nonzero frame rate are kept.
        if (site.camera < 1 || site.camera > kLastCamera || site.frameRate == 0.0) continue;
        // The negated test also drops a NaN distance.
        if (!(GroundDistanceKm(site, reference) < kNearbyKm)) continue;
        const bool hasFF = std::any_of(listing.begin(), listing.end(),
                                       [&](const ListedFF& ff) { return ff.fields.camera == site.camera; });
        if (!hasFF) continue;
        // Checked before the push, so at most 1000 cameras are kept.
        if (cameras.size() == kMaxCameras) Fail(Format(" Exceeded max number of cameras MAXUNIQUE %d\n", 1000));
        cameras.push_back(site.camera);
    }
    return cameras;
}

// The newest CAL file of the camera up to the cut-off, in either name form.
std::string CALfileFor(const std::string& calFolder, int32_t camera, double cutoff) {
    std::string name;
    // The three-digit name form is tried only when the six-digit form returns 2, and the run ends
    // only when both do.
    if (LatestCALfile(calFolder, cutoff, Format("CAL_%06li", static_cast<long>(camera)), name) == 2 &&
        LatestCALfile(calFolder, cutoff, Format("CAL%03li", static_cast<long>(camera)), name) == 2) {
        Fail(Format(" No CAL file exists for camera %d \n", camera));
    }
    return calFolder + name;
}

// The camera's FF file nearest in time to the picked one; the first listed of equally near ones.
// Distances are compared in whole milliseconds, as the names give the times: two files equally
// far on either side must tie, whatever the rounding of their Julian dates.
const ListedFF& NearestFF(const std::vector<ListedFF>& listing, int32_t camera, double jd0) {
    const ListedFF* best = nullptr;
    long long bestMs = 0;
    for (const ListedFF& ff : listing) {
        if (ff.fields.camera != camera) continue;
        // Example: files 1.5 s before and 1.5 s after jd0 both give 1500 ms, and the strict test
        // below keeps the first listed.
        const long long ms = std::llabs(std::llround((ff.julianDate - jd0) * 86400000.0));
        if (best == nullptr || ms < bestMs) {
            best = &ff;
            bestMs = ms;
        }
    }
    return *best;  // every listed camera has a file in the listing
}

// Loads one camera's CAL record and its nearest FF plane into the shared record. It then derives
// the camera's pointing and field radius at that file's time.
void PrepareCamera(MosaicCamera& camera, const std::string& ffFolder, const std::string& calFolder, double cutoff,
                   const std::vector<ListedFF>& listing, double jd0, bool maxpixel, FFRecord& ff) {
    const std::string calPath = CALfileFor(calFolder, camera.camera, cutoff);
    CameraSiteRecord site;
    ReadCALfile(calPath, *camera.cal, site);
    const ListedFF& chosen = NearestFF(listing, camera.camera, jd0);
    os::ConsoleWrite(Format(" FF %s \n", chosen.name.c_str()));
    ReadFF(ffFolder + chosen.name, ff);
    camera.rows = ff.state.rows;
    camera.cols = ff.state.cols;
    // Option maxpixel takes the maximum plane, otherwise the average plane.
    camera.store = StorePlane(maxpixel ? ff.state.maxpixel : ff.state.avepixel, camera.rows, camera.cols);

    const CALrecord& cal = *camera.cal;
    // Sidereal time is taken at the chosen file's own time, not at jd0, so each camera is pointed
    // for the moment it recorded.
    const double lst = LocalSiderealTime(chosen.julianDate, cal.longitudeDeg);
    AzimElev2RADec(cal.azimCenterDeg / kDeg, cal.elevCenterDeg / kDeg, cal.latitudeDeg / kDeg, lst / kDeg, camera.ra,
                   camera.dec);
    // The smallest cosine among the four image corners gives the widest angle from the pointing
    // centre.
    double smallest = 1.0;
    const double corners[4][2] = {{0.0, 0.0},
                                  {0.0, camera.rows - 1.0},
                                  {camera.cols - 1.0, 0.0},
                                  {camera.cols - 1.0, camera.rows - 1.0}};
    for (const auto& corner : corners) {
        double x = 0, y = 0, ra = 0, dec = 0;
        Polyxy2Standard(cal, corner[0], corner[1], x, y);
        Standard2RADec(x, y, camera.ra, camera.dec, ra, dec);
        smallest = std::min(smallest, CosineDistance(ra, dec, camera.ra, camera.dec));
    }
    // The widest corner angle is widened by 2% and turned back into a cosine. Example: a corner at
    // 30 degrees, cosine 0.866, becomes 30.6 degrees, cosine about 0.861.
    camera.cosRadius = std::cos(std::acos(std::clamp(smallest, -1.0, 1.0)) * 1.02);
}

// Distance of (ra, dec) from the tangent point (ra0, dec0) in the standard-coordinate plane.
double StandardLength(double ra, double dec, double ra0, double dec0) {
    double x = 0, y = 0;
    RADec2Standard(ra, dec, ra0, dec0, x, y);
    return std::sqrt(x * x + y * y);
}

}  // namespace

int RunFfmosaic(const std::vector<std::string>&) {
    os::ConsoleWrite("\n\n=========================================================\n");
    os::ConsoleWrite(Format("  Meteor Station Mosaic Tool    %4.2f    \n", kVersion));
    os::ConsoleWrite("=========================================================\n\n");

    // Any nonzero answer selects the maxpixel plane.
    const long option = common::console::AskInteger("\n\n Enter the display option (0=average, 1=maxpixel): ");
    const double minimumElevation =
        common::console::AskReal("\n\n Enter minimum elevation angle (typically 28 degrees): ");
    // The negated test also rejects a NaN answer.
    if (!(minimumElevation > 0.0 && minimumElevation < 90.0)) {
        Fail(Format("\n ERROR ===> The minimum elevation must lie between 0 and 90 degrees, not %g \n",
                    minimumElevation),
             0.0);
    }

    std::string picked;
    common::console::SelectFFfile(picked);
    if (picked.empty()) Fail(" No FF file picked: nothing done", 0.0);
    std::string ffFolder, pickedName;
    SplitPathName(picked, ffFolder, pickedName);
    AppendBackslash(ffFolder);
    const std::optional<common::ff::FFNameFields> pickedFields = common::ff::ParseFFName(pickedName, true);
    if (!pickedFields) Fail(Format(" %s is no FF file name: nothing done", pickedName.c_str()), 0.0);
    const int32_t pickedCamera = pickedFields->camera;
    const double jd0 = JulianDateOf(*pickedFields);

    FFRecord ff;
    ReadFF(picked, ff);

    const std::vector<ListedFF> listing = ListFolder(ffFolder);
    double lastJD = jd0;
    for (const ListedFF& f : listing) lastJD = std::max(lastJD, f.julianDate);
    // The cut-off is one minute (1/1440 day) after the latest listed FF time, so CAL files newer
    // than that are not chosen.
    const double cutoff = lastJD + 0.0006944444444444445;

    std::string calFolder;
    common::console::BrowseForCALfolder(calFolder);
    if (calFolder.empty()) Fail(" No CAL folder chosen: nothing done", 0.0);
    AppendBackslash(calFolder);
    const std::string sitesPath = calFolder + "CameraSites.txt";
    CameraSiteRecord reference;
    // The picked camera's site is the reference for the 10 km test.
    ReadSiteFile4Camera(pickedCamera, sitesPath, reference);

    const std::vector<int32_t> numbers = ScanCameras(sitesPath, reference, listing);
    if (numbers.empty()) Fail(Format(" Camera %d has no usable row in %s: nothing to paint \n", pickedCamera, sitesPath.c_str()));
    std::vector<MosaicCamera> cameras(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        cameras[i].camera = numbers[i];
        // The same FF record is read again for each camera, and after the loop it holds the last
        // camera's file.
        PrepareCamera(cameras[i], ffFolder, calFolder, cutoff, listing, jd0, option != 0, ff);
    }

    // The projection about the zenith of the first listed camera's site.
    const CALrecord& first = *cameras[0].cal;
    const double latitude = first.latitudeDeg / kDeg;
    const double lst0 = LocalSiderealTime(jd0, first.longitudeDeg) / kDeg;
    double raZ = 0, decZ = 0, raH = 0, decH = 0;
    // The elevation given is just under pi/2, so raZ, decZ is the site's zenith at jd0.
    AzimElev2RADec(0.0, 1.5706217942283165, latitude, lst0, raZ, decZ);
    AzimElev2RADec(0.0, minimumElevation / kDeg, latitude, lst0, raH, decH);
    // R is the plane distance from the zenith to the minimum-elevation circle, and the image spans
    // -R to R on both axes.
    const double R = StandardLength(raH, decH, raZ, decZ);
    // Arcminutes / 60 gives degrees, and / kDeg gives radians. Example: 3 arcmin gives a step of
    // about 8.73e-4.
    const double step = first.plateScaleArcmin / 60.0 / kDeg;
    // One mosaic pixel spans twice the plane length of one plate-scale step.
    const double delta = 2.0 * StandardLength(raZ, decZ + step, raZ, decZ);
    const long nstd = MosaicSize(R, delta);
    os::ConsoleWrite(Format(" Gnomic projection image size Nstd = %li \n", nstd));
    // The negated test also rejects a size below 1.
    if (!(nstd >= 1 && nstd <= kTiffLimit)) {
        Fail(Format(" A mosaic of %li x %li pixels is more than a TIFF file holds (%li): choose a higher elevation \n",
                    nstd, nstd, kTiffLimit),
             0.0);
    }
    std::vector<uint8_t> mosaic;
    try {
        // Every pixel starts at 255, and a failed allocation ends the run.
        mosaic.assign(static_cast<size_t>(nstd) * static_cast<size_t>(nstd), 255);
    } catch (const std::bad_alloc&) {
        Fail(" Mosaic memory not allocated \n", 0.0);
    }

    for (long w = 0; w < nstd; ++w) {
        // Progress is reported every 100 rows as a whole-number percent.
        if ((w + 1) % 100 == 0) os::ConsoleWrite(Format(" Mosaic complete to %li %%\n", 100 * (w + 1) / nstd));
        for (long c = 0; c < nstd; ++c) {
            double ra = 0, dec = 0;
            // x falls from R as the column grows and y rises from -R with the row. The index is
            // row-major, w * nstd + c.
            Standard2RADec(R - static_cast<double>(c) * delta, static_cast<double>(w) * delta - R, raZ, decZ, ra, dec);
            mosaic[static_cast<size_t>(w) * static_cast<size_t>(nstd) + static_cast<size_t>(c)] = PaintPoint(cameras, ra, dec);
        }
    }
    // The stretch table is built from the whole painted mosaic and then applied to every pixel in
    // place.
    const std::array<uint8_t, 256> lut = MosaicStretch(mosaic);
    for (uint8_t& p : mosaic) p = lut[p];
    TiffFileWriteBytes(ffFolder + "Mosaic.TIF", static_cast<int>(nstd), mosaic.data(), static_cast<int>(nstd),
                       static_cast<int>(nstd));

    // The listing file is removed only here, so a failed run leaves it behind.
    os::RemoveFile(kListingFile);
    os::ConsoleWrite("\n Done with processing \n");
    os::SleepMs(1000.0);
    return 0;
}

}  // namespace ffmosaic
