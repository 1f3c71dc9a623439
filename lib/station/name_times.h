#pragma once
// The UT date and time that CAL and FF names carry, read the one way both window programs read
// them; each program decides what an unreadable or impossible time means for its check.
#include <cstdint>
#include <optional>
#include <string>

#include "common/ff/ff_names.h"

namespace station {

struct NameDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    // Seconds since 1970-01-01 00:00:00 of the civil calendar; a day past its month's end counts
    // on into the next month.
    int64_t Seconds() const;
    // True when the date exists and the time of day is 00:00:00..23:59:59.
    bool IsValid() const;
};

NameDateTime FFNameDateTime(const common::ff::FFNameFields& fields);

// "CAL_cccccc_YYYYMMDD_hhmmss_..." and the older "CALccc_YYYYMMDD_hhmmss_...".
enum class CalNameForm { SixDigitCamera, ThreeDigitCamera };

// The digits at the form's positions of a CAL name (the line as given: no folder is cut off).
// Nothing when the text is too short or a field holds a character other than a digit; the
// reason, naming the text, then goes to *error.
std::optional<NameDateTime> CalNameDateTime(const std::string& name, CalNameForm form, std::string* error = nullptr);

}  // namespace station
