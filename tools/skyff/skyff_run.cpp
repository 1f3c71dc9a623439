/*
 * Parses skyff's arguments into a one-camera sky configuration taken from the environment and
 * renders one FF block starting at the given UT. The arguments are an optional leading --pal
 * followed by exactly three more. On success the file's path is printed. Arguments that do not
 * parse give 2, and a failed render gives 3.
 */
#include "tools/skyff/skyff_run.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/astro/calendar_date.h"
#include "common/text/path_utils.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "base/console.h"

using common::text::AppendBackslash;

namespace skyff {

namespace {

int Usage() {
    std::cerr << "usage: skyff [--pal] <FF folder> <camera> <UT start YYYYMMDD_hhmmss>\n";
    return 2;
}

// The text must be exactly 15 characters. The trailing %c must find nothing to match, so sscanf
// returns 6.
bool ParseStart(const std::string& text, int64_t& unixMs) {
    int y, mo, d, h, mi, s;
    char tail = 0;
    if (text.size() != 15 || std::sscanf(text.c_str(), "%4d%2d%2d_%2d%2d%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970) return false;
    // For example, "20261214_030000" gives ((days(2026-12-14) * 24 + 3) * 60 + 0) * 60000 + 0 ms.
    unixMs = ((common::astro::DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
    return true;
}

}  // namespace

int RunSkyFF(const std::vector<std::string>& args) {
    grabbers::sky::SkyConfig config = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    size_t i = 0;
    bool pal = false;
    if (i < args.size() && args[i] == "--pal") {
        pal = true;
        ++i;
    }
    if (args.size() != i + 3) return Usage();
    std::string folder = args[i];
    if (folder.empty()) return Usage();
    AppendBackslash(folder);
    char* end = nullptr;
    long camera = std::strtol(args[i + 1].c_str(), &end, 10);
    // strtol in base 10 must consume the whole text. The test shows camera 77 named as 000077 in
    // the file name.
    if (args[i + 1].empty() || *end != '\0' || camera < 0 || camera > 999999) return Usage();
    int64_t start = 0;
    if (!ParseStart(args[i + 2], start)) return Usage();
    config.rows = pal ? 576 : 480;
    config.cols = pal ? 704 : 640;
    config.frameRate = pal ? 25.0 : 30.0;
    config.cameras = {static_cast<int>(camera)};
    std::string error;
    // The block is rendered for channel 0, the only channel, which holds the single camera.
    std::string path = grabbers::sky::RenderSkyFFfile(config, 0, start, folder, &error);
    if (path.empty()) {
        std::cerr << "skyff: " << error << "\n";
        return 3;
    }
    os::ConsoleWrite(path + "\n");
    return 0;
}

}  // namespace skyff
