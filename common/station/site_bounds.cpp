/*
 * Builds the texts that refuse a value outside its bounds, naming it as written. RangeRefusal
 * tests finiteness first, so nan and infinities get the not-finite text. The range test is
 * negated, so any value that fails either end is refused, and an empty string means the value is
 * accepted.
 */
#include "common/station/site_bounds.h"

#include <cmath>

#include "common/text/format.h"

namespace common::station {

std::string NotFiniteText(const std::string& what, const std::string& written) {
    return "the " + what + " value \"" + written + "\" is not a finite number";
}

std::string OutsideText(const std::string& what, const std::string& written, double low, double high) {
    return "the " + what + " value \"" + written + "\" lies outside " + common::text::Format("%g to %g", low, high);
}

std::string RangeRefusal(const std::string& what, const std::string& written, double value, ValueRange range) {
    if (!std::isfinite(value)) return NotFiniteText(what, written);
    if (!(value >= range.low && value <= range.high)) return OutsideText(what, written, range.low, range.high);
    return "";
}

}  // namespace common::station
