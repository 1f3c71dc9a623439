/*
 * Parses skycal's command line into a sky configuration and a site, then writes the star catalog,
 * one CAL file per channel, or both, through the sky writers. Options come first and end at the
 * first argument not starting with "--". The folder and the camera numbers follow. The sky
 * settings start from the environment, so the files match the sky the device will render, and
 * --site changes both the CAL site and the sky's pointing. A failed write stops the run with code
 * 3 after printing the writer's message.
 */
#include "tools/skycal/skycal_run.h"

#include <cstdlib>
#include <iostream>

#include "common/text/path_utils.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "base/clock.h"
#include "base/console.h"

using common::text::AppendBackslash;
using grabbers::sky::ApplySkyEnvironment;
using grabbers::sky::SkyCalSite;
using grabbers::sky::SkyConfig;
using grabbers::sky::WriteSkyCalFile;
using grabbers::sky::WriteSkyCatalog;

namespace skycal {
namespace {

// Accepts only text that strtod consumes to its end: "12.5" is accepted and "12x" stops at 'x'.
// The empty check is needed because on "" the end already points at the terminator.
bool Number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

int Usage() {
    std::cerr << "usage: skycal [--pal] [--site LAT LON_WEST HEIGHT_KM] [--catalog FILE] [<CAL folder> <camera> [camera ...]]\n";
    return 2;
}

}  // namespace

int RunSkyCal(const std::vector<std::string>& args) {
    SkyConfig config = ApplySkyEnvironment(SkyConfig{});
    // The height starts at 0 km, and only --site gives it another value.
    SkyCalSite site{config.siteLongitudeWestDeg, config.siteLatitudeDeg, 0.0};
    size_t i = 0;
    bool pal = false;
    std::string catalog;
    // When an option lacks its values, such as --site followed by only two, it falls to the final
    // branch and gives code 2. After the loop, i indexes the first argument that is not an option.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--pal") {
            pal = true;
        } else if (args[i] == "--site" && i + 3 < args.size()) {
            if (!Number(args[i + 1], site.latitudeNorthDeg) || !Number(args[i + 2], site.longitudeWestDeg) ||
                !Number(args[i + 3], site.heightKm))
                return Usage();
            i += 3;
            // The sky stands at the same site as the files say.
            config.siteLatitudeDeg = site.latitudeNorthDeg;
            config.siteLongitudeWestDeg = site.longitudeWestDeg;
        } else if (args[i] == "--catalog" && i + 1 < args.size() && !args[i + 1].empty()) {
            catalog = args[++i];
        } else {
            return Usage();
        }
    }
    // The catalog is written before any CAL file. When no argument follows the options, the run
    // ends here with 0.
    if (!catalog.empty()) {
        std::string error;
        if (!WriteSkyCatalog(catalog, config.seed, config.starDensity, &error)) {
            std::cerr << "skycal: " << error << "\n";
            return 3;
        }
        os::ConsoleWrite(catalog + "\n");
        if (i == args.size()) return 0;
    }
    // A folder and at least one camera must remain, so {"dir"} alone gives code 2.
    if (args.size() < i + 2) return Usage();
    std::string folder = args[i++];
    if (folder.empty()) return Usage();
    AppendBackslash(folder);
    // PAL plates are 704 x 576 at 25 Hz and NTSC plates are 640 x 480 at 30 Hz. The test expects
    // colcen 352, which is half of 704.
    config.rows = pal ? 576 : 480;
    config.cols = pal ? 704 : 640;
    config.frameRate = pal ? 25.0 : 30.0;
    // The environment's cameras are replaced by the listed ones, in the order given, one per
    // channel.
    config.cameras.clear();
    for (; i < args.size(); ++i) {
        double camera = 0.0;
        // Cameras are parsed as doubles, so "201.7" is accepted and truncated to 201. Text that is
        // not a number, or a value outside 0..999999, gives code 2.
        if (!Number(args[i], camera) || camera < 0 || camera > 999999) return Usage();
        config.cameras.push_back(static_cast<int>(camera));
    }
    // A single timestamp is taken, so every CAL file of one run carries the same calibration time.
    int64_t now = os::UnixMillisecondsUTC();
    // The loop stops at the first channel that cannot be written, and the files of earlier
    // channels stay on disk.
    for (int c = 0; c < config.Channels(); ++c) {
        std::string error;
        std::string path = WriteSkyCalFile(folder, config, c, now, site, &error);
        if (path.empty()) {
            std::cerr << "skycal: " << error << "\n";
            return 3;
        }
        os::ConsoleWrite(path + "\n");
    }
    return 0;
}

}  // namespace skycal
