/*
 * Pure helpers for choosing which submission folders to archive: a date read from a folder name,
 * that date as a local day number, an age test and a key line's value. TakeSubmissionFolderDate
 * validates through LocalDayNumber and keeps the ArchiveDate unchanged on a non-matching name, so
 * that OldEnoughToArchive judges such a folder by the last date seen.
 */
#include "scheduler/archive_rules.h"

#include <cmath>
#include <vector>

#include "common/text/text_lines.h"
#include "lib/station/ini_keys.h"
#include "scheduler/date_time.h"

namespace scheduler {
namespace {

// Always at least one part: "a__b" gives a, an empty part and b, and a trailing "_" gives an empty
// last part.
std::vector<std::string> SplitAtUnderscores(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '_') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

bool WholeNumber(const std::string& text, int& value) {
    int64_t number = 0;
    // Only digits pass, so signs and blanks are refused before parsing; the 99999 bound keeps the
    // cast within int.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    if (!station::ParseWholeNumber(text, number) || number > 99999) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

bool LocalDayNumber(int year, int month, int day, int64_t& number) {
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    // Noon: a daylight-saving change never moves it into another day.
    const long double instant = UnixFromLocal(year, month, day, 12, 0, 0);
    const os::LocalTime back = LocalFromUnix(instant);
    // The round trip rejects dates that the conversion normalizes, such as day 30 of February
    // coming back in March.
    if (back.year != year || back.month != month || back.day != day) return false;  // 31 April
    // The floor of the noon date-time number is the whole day number.
    number = static_cast<int64_t>(std::floor(LocalDateTimeFromUnix(instant)));
    return true;
}

bool TakeSubmissionFolderDate(const std::string& folderName, ArchiveDate& current) {
    const std::vector<std::string> parts = SplitAtUnderscores(folderName);
    if (parts.size() != 7) return false;
    int year = 0, month = 0, day = 0;
    int64_t number = 0;
    if (!WholeNumber(parts[0], year) || !WholeNumber(parts[1], month) || !WholeNumber(parts[2], day) ||
        !LocalDayNumber(year, month, day, number)) {
        return false;
    }
    current.dated = true;
    current.day = number;
    // parts[3], the camera, is left out: a_b_c_cam_h_m_s gives a_b_c_h_m_s.
    current.sessionName = parts[0] + "_" + parts[1] + "_" + parts[2] + "_" + parts[4] + "_" + parts[5] + "_" + parts[6];
    return true;
}

bool OldEnoughToArchive(const ArchiveDate& date, int64_t today, int64_t maxDays, long double created,
                        long double now) {
    // Undated counts as old; the test is strict, so with maxDays 3 a folder of day 100 is old from
    // day 104.
    const bool old = !date.dated || today - date.day > maxDays;
    // 1.0 is one day in local date-time numbers.
    return old && now - created > 1.0L;
}

std::string ArchiveKeyValue(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    std::string value = line.substr(equals + 1);
    // Text after a second "=" is dropped: "Key = a=b" gives "a".
    value = value.substr(0, value.find('='));
    return common::text::TrimLeft(common::text::TrimRight(value));
}

}  // namespace scheduler
