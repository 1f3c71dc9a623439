#pragma once
// Which submission folders the archive takes: the date in a folder's name, its age in whole
// local days, and the one-day grace after the folder was made.
//
// A submission folder is named YYYY_MM_DD_<camera>_hh_mm_ss. Its session name is the six
// parts without the camera; a name of another shape has no date of its own and takes the
// previous folder's (the first such folder has none: it counts as older than any limit).
#include <cstdint>
#include <string>

namespace scheduler {

struct ArchiveDate {
    bool dated = false;       // a date is known (its own or the previous folder's)
    int64_t day = 0;          // the date as a local day number (days since 1899-12-30)
    std::string sessionName;  // YYYY_MM_DD_hh_mm_ss
};

// Updates `current` from the folder's name when it splits at "_" into exactly seven parts
// whose first three are a calendar date; otherwise leaves it as it is. True when the name
// gave the values.
bool TakeSubmissionFolderDate(const std::string& folderName, ArchiveDate& current);

// The local day number of a calendar date; false when it is no date.
bool LocalDayNumber(int year, int month, int day, int64_t& number);

// Archived when today - date > maxDays (undated: always) and the folder was made more than
// one day before now (both local date-time numbers).
bool OldEnoughToArchive(const ArchiveDate& date, int64_t today, int64_t maxDays, long double created,
                        long double now);

// The value of a key line: the text after its first "=" up to any further "=", blanks and CR
// trimmed.
std::string ArchiveKeyValue(const std::string& line);

}  // namespace scheduler
