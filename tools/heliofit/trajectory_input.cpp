// The trajectory solution file: eight "label = value(s)" lines,
//     date     = yyyy-mm-dd                  (UTC)
//     time     = hh:mm:ss.sss +- sigma_s
//     RA       = deg +- deg                  observed radiant, J2000
//     Dec      = deg +- deg
//     speed    = km/s +- km/s                relative to the ground
//     height   = km +- km                    above the WGS84 ellipsoid
//     latitude = deg +- deg
//     longitude= deg +- deg                  east positive
#include <climits>
#include <cmath>
#include <cstdio>

#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "tools/heliofit/heliofit_run.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;

namespace heliofit {
namespace {

constexpr double DegToRad = M_PI / 180.0;

void ReportBadLine(const std::string& path, int64_t line, const char* expected) {
    os::ConsoleWrite(
        common::text::Format(" %s line %lld does not hold %s \n", path.c_str(), static_cast<long long>(line), expected));
}

// Rounds the seconds to whole milliseconds and carries a full second up through the date.
void SplitSeconds(double seconds, TrajectoryTime& time) {
    double whole = std::floor(seconds);
    long millisecond = std::lround((seconds - whole) * 1000.0);
    if (millisecond < 1000) {
        time.second = static_cast<int>(whole);
        time.millisecond = static_cast<int>(millisecond);
        return;
    }
    // 59.9996 s and the like: the next second, which may be the next minute, hour or day.
    double jd = JulianDateTime(time.year, time.month, time.day, time.hour, time.minute,
                               static_cast<int>(whole), 0) +
                1.0 / 86400.0;
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    CalendarDateTime(jd, y, mo, d, h, mi, s, ms);
    time.year = y;
    time.month = mo;
    time.day = d;
    time.hour = h;
    time.minute = mi;
    time.second = s;
    time.millisecond = 0;
}

}  // namespace

std::optional<TrajectoryInput> ReadTrajectoryParameters(const std::string& path) {
    common::text::TextLineReader reader;
    if (!reader.Open(path)) return std::nullopt;

    TrajectoryInput input;
    std::string line;
    auto next = [&](const char* expected) -> std::optional<std::string> {
        if (!reader.ReadLine(line)) {
            ReportBadLine(path, reader.LineNumber() + 1, expected);
            return std::nullopt;
        }
        bool found = false;
        std::string text = common::text::LabelledText(line, &found);
        if (!found) {
            ReportBadLine(path, reader.LineNumber(), expected);
            return std::nullopt;
        }
        return text;
    };

    auto date = next("a date yyyy-mm-dd");
    if (!date) return std::nullopt;
    TrajectoryTime& t = input.time;
    // A date of the calendar's years, so that the day count and the table's name hold it.
    if (std::sscanf(date->c_str(), "%d-%d-%d", &t.year, &t.month, &t.day) != 3 || t.year < 1 || t.year > 9999 ||
        t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) {
        ReportBadLine(path, reader.LineNumber(), "a date yyyy-mm-dd");
        return std::nullopt;
    }

    auto time = next("a time hh:mm:ss +- sigma");
    if (!time) return std::nullopt;
    double seconds = 0.0;
    // A time of day (seconds up to a leap second's end): other seconds would not convert.
    if (std::sscanf(time->c_str(), "%d:%d:%lf +- %lf", &t.hour, &t.minute, &seconds,
                    &t.sigmaSeconds) != 4 ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || !(seconds >= 0.0 && seconds < 61.0) ||
        !std::isfinite(t.sigmaSeconds)) {
        ReportBadLine(path, reader.LineNumber(), "a time hh:mm:ss +- sigma");
        return std::nullopt;
    }

    struct Pair {
        const char* what;
        double TrajectorySolution::*field;
        double scale;
    };
    static const Pair pairs[] = {
        {"a radiant RA +- sigma", &TrajectorySolution::ra, DegToRad},
        {"a radiant Dec +- sigma", &TrajectorySolution::dec, DegToRad},
        {"a speed +- sigma", &TrajectorySolution::speed, 1.0},
        {"a height +- sigma", &TrajectorySolution::height, 1.0},
        {"a latitude +- sigma", &TrajectorySolution::latitude, DegToRad},
        {"a longitude +- sigma", &TrajectorySolution::longitude, DegToRad},
    };
    for (const Pair& p : pairs) {
        auto text = next(p.what);
        if (!text) return std::nullopt;
        double value = 0.0, sigma = 0.0;
        if (std::sscanf(text->c_str(), "%lf +- %lf", &value, &sigma) != 2 || !std::isfinite(value) ||
            !std::isfinite(sigma)) {
            ReportBadLine(path, reader.LineNumber(), p.what);
            return std::nullopt;
        }
        input.values.*p.field = value * p.scale;
        input.sigmas.*p.field = sigma * p.scale;
    }

    SplitSeconds(seconds, t);
    return input;
}

std::optional<double> LeapSeconds(double jd, const std::string& path) {
    common::text::TextLineReader reader;
    if (!reader.Open(path)) {
        os::ConsoleWrite("\n LeapSeconds.txt not found in heliofit executable folder\n");
        return std::nullopt;
    }
    std::optional<double> value;
    std::string line;
    while (reader.ReadLine(line)) {
        if (common::text::TrimRight(line).empty()) continue;
        double from = 0.0, taiMinusUtc = 0.0, number = 0.0;
        char word[64] = {0};
        // The number is shown as a whole number: it must be one that converts.
        if (std::sscanf(line.c_str(), "%lf %lf %63s %lf", &from, &taiMinusUtc, word, &number) != 4 ||
            !std::isfinite(from) || !std::isfinite(taiMinusUtc) ||
            !(number > static_cast<double>(INT_MIN) - 1.0 && number < static_cast<double>(INT_MAX) + 1.0)) {
            os::ConsoleWrite(common::text::Format("\n %s line %lld does not hold a date, TAI-UTC, a word and a number\n",
                                                  path.c_str(), static_cast<long long>(reader.LineNumber())));
            return std::nullopt;
        }
        if (jd < from && !value) {
            os::ConsoleWrite(
                common::text::Format("\n LeapSeconds function only valid after %s %i \n", word, static_cast<int>(number)));
            return std::nullopt;
        }
        if (jd >= from) value = taiMinusUtc;
    }
    if (!value) os::ConsoleWrite(common::text::Format("\n %s holds no leap-second line\n", path.c_str()));
    return value;
}

}  // namespace heliofit
