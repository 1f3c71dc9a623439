// The start-up's sun times: the power window for a hardware timer (step 12), tonight's sunset
// and sunrise (step 13) and the automatic power times (step 15).
#include <algorithm>
#include <cmath>

#include "lib/station/log.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/time_text.h"

namespace scheduler {
namespace {

constexpr long double kDay = 86400.0L;

// Down to a whole half hour, as a time of day in seconds (toward zero, as the station's
// scheduler always truncated).
long double TruncHalfHour(long double seconds) { return std::trunc(seconds / 1800.0L) * 1800.0L; }

}  // namespace

void Duskwatch::ShowPowerWindow() {
    // The earliest sunset and the latest sunrise of the year, on four dates around the
    // solstices: a hardware timer set to them powers the cameras every night.
    struct Date {
        int year, month, day;
    };
    const Date dates[] = {{2017, 12, 11}, {2017, 12, 31}, {2017, 6, 11}, {2017, 7, 1}};
    long double earliestSunset = kDay, latestSunrise = 0;
    for (const Date& d : dates) {
        SunTimes t = ComputeSunTimes(state_.site, UnixFromLocal(d.year, d.month, d.day));
        if (t.sunset != 0) earliestSunset = std::min(earliestSunset, LocalSecondsOfDay(t.sunset));
        if (t.sunrise != 0) latestSunrise = std::max(latestSunrise, LocalSecondsOfDay(t.sunrise));
    }
    long double on = TruncHalfHour(earliestSunset - 1800.0L);
    long double off = TruncHalfHour(latestSunrise + 3600.0L);
    view_.SetCaption("Label1", "PowerTimer On :" + TimeOfDayText(on));
    view_.SetCaption("Label2", "PowerTimer Off :" + TimeOfDayText(off));
}

void Duskwatch::ShowSunTimes() {
    state_.sun = ComputeSunTimes(state_.site, startedAt_);
    view_.SetCaption("SunRiseLabel", "Sunrise : " + LocalDateTimeText(state_.sun.sunrise));
    station::WriteLogLine(view_.Caption("SunRiseLabel"));
    view_.SetCaption("SunSetLabel", "Sunset : " + LocalDateTimeText(state_.sun.sunset));
    station::WriteLogLine(view_.Caption("SunSetLabel"));
}

void Duskwatch::ShowAutoPowerTimes() {
    if (!state_.powerEnabled) return;
    if (state_.sun.sunset != 0) {
        view_.SetCaption("Label1", "Auto Power On :" + TimeOfDayText(LocalSecondsOfDay(state_.sun.sunset - 600.0L)));
        station::WriteLogLine(view_.Caption("Label1"));
    }
    if (state_.sun.sunrise != 0) {
        view_.SetCaption("Label2", "Auto Power Off :" + TimeOfDayText(LocalSecondsOfDay(state_.sun.sunrise + 300.0L)));
        station::WriteLogLine(view_.Caption("Label2"));
    }
}

}  // namespace scheduler
