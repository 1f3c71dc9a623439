/*
 * Checks the arguments and picks the cameras, either from the argument or from the session's FF
 * file names. For each camera it either writes a new CAL file through NewCal or logs the camera as
 * not updated. NewCal parses the camera's last listed CAL file and moves its time to the last FF
 * file's time plus one minute. It then writes the result under the name CALfileName gives for that
 * time.
 */
#include "tests/standins/platerefit/platerefit_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "common/cal/cal_file.h"
#include "base/files.h"
#include "base/listing.h"
#include "tests/standins/standin_kit/standin_kit.h"

using common::cal::CALrecord;
using os::WithSlash;

namespace platerefit {
namespace {

// True only for a non-empty text that strtol reads to its end: "12" passes, while "12x" and ""
// fail. Leading blanks and a sign are accepted.
bool Number(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

// Writes a copy of the newest CAL file of the camera, dated a minute after the FF name's time.
// The new name, or empty with the reason in *why.
std::string NewCal(const std::string& calFolder, const std::string& camera, const std::string& lastFF,
                   std::string* why) {
    std::vector<std::string> cals = os::FileNames(calFolder, "CAL_" + camera + "_*.txt");
    if (cals.empty()) {
        *why = "no CAL file";
        return "";
    }
    std::ifstream in(calFolder + cals.back(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto cal = std::make_unique<CALrecord>();
    common::cal::CALcameraParameters parameters;
    if (common::cal::ParseCALtext(text.str(), *cal, parameters, why) != common::cal::CALparseStatus::Ok) return "";
    int y, mo, d, h, mi, s;
    // Offset 10 skips "FF_", six camera characters and '_', so the time must start right after the
    // second '_' of a name with a six-character camera.
    if (std::sscanf(lastFF.c_str() + 10, "%4d%2d%2d_%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6) {
        *why = "FF name without a time: " + lastFF;
        return "";
    }
    using namespace std::chrono;
    // chrono carries the extra minute over: 23:59:30 on a month's last day becomes 00:00:30 on the
    // first of the next month.
    sys_seconds when = sys_days(year{y} / mo / d) + hours(h) + minutes(mi + 1) + seconds(s);
    year_month_day date(floor<days>(when));
    hh_mm_ss<seconds> clock(when - floor<days>(when));
    cal->year = static_cast<int>(date.year());
    cal->month = static_cast<int>(static_cast<unsigned>(date.month()));
    cal->day = static_cast<int>(static_cast<unsigned>(date.day()));
    cal->hour = static_cast<int>(clock.hours().count());
    cal->minute = static_cast<int>(clock.minutes().count());
    cal->second = static_cast<int>(clock.seconds().count());
    cal->millisecond = 0;
    const std::string name = common::cal::CALfileName(*cal);
    common::cal::CALphotometricLimits limits{1.0, 6.0};
    if (!common::cal::WriteCALtext(calFolder + name, *cal, parameters, limits, why)) return "";
    return name;
}

}  // namespace

int RunPlaterefit(const std::vector<std::string>& args) {
    if (auto code = standin::StartCall("platerefit", args)) return *code;
    long stars = 0;
    if (args.size() != 5 || !Number(args[1], stars)) {
        std::fprintf(stderr, "platerefit: usage: platerefit <camera|-1> <stars> <O-C> <Cal folder> <session>\n");
        return 2;
    }
    const std::string calFolder = WithSlash(args[3]);
    const std::string session = WithSlash(args[4]);
    std::set<std::string> cameras;
    if (args[0] == "-1") {
        for (const std::string& name : os::FileNames(session, "FF_*.bin"))
            if (name.size() > 9) cameras.insert(name.substr(3, 6));
    } else {
        cameras.insert(args[0]);
    }
    long updateAt = -1;
    const char* setting = std::getenv("ORVI_PLATEREFIT_NEWCAL_STARS");
    // When the setting is unset or unreadable it stays -1, and no camera is updated; each camera
    // is then logged with the reason "not asked".
    if (setting != nullptr && !Number(setting, updateAt)) updateAt = -1;

    std::ofstream log(session + "AutoCalUpdate.log", std::ios::binary);
    for (const std::string& camera : cameras) {
        std::vector<std::string> ffs = os::FileNames(session, "FF_" + camera + "_*.bin");
        std::string why = "not asked";
        std::string name;
        // A camera is updated only when the given star count is at most the setting and the
        // session holds at least one of its FF files. With the setting at 40, 35 stars updates the
        // camera and 45 does not.
        if (updateAt >= 0 && stars <= updateAt && !ffs.empty()) name = NewCal(calFolder, camera, ffs.back(), &why);
        if (name.empty()) {
            log << "Camera " << camera << " not updated\r\n";
            std::printf("platerefit: camera %s not updated: %s\n", camera.c_str(), why.c_str());
        } else {
            log << "Camera " << camera << " updated : " << name << "\r\n";
        }
    }
    return 0;
}

}  // namespace platerefit
