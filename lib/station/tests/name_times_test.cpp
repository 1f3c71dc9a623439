// The date and time read from CAL names of both forms, and the reasons given for names that
// carry none.
#include <gtest/gtest.h>

#include "lib/station/name_times.h"

namespace {

using station::CalNameDateTime;
using station::CalNameForm;

// Each row gives a name, the form it is read as, and whether a date and time should come back;
// seconds and validity are checked only for rows that read, and the error text only for rows that
// don't. In the hour-24 row the expected value is the next day's midnight plus 600 seconds: the
// first row's 1733191800 less 2 h 10 min gives 1733184000, and adding 86400 gives 1733270400.
TEST(NameTimes, ReadsBothCalNameFormsAndNamesWhatIsWrong) {
    const struct {
        const char* name;
        CalNameForm form;
        bool read;
        int64_t seconds;     // when read
        bool valid;          // when read
        const char* error;   // when not read
    } cases[] = {
        {"CAL_000123_20241203_021000_000.txt", CalNameForm::SixDigitCamera, true, 1733191800, true, ""},
        {"CAL123_20241203_021000_000.txt", CalNameForm::ThreeDigitCamera, true, 1733191800, true, ""},
        {"CAL_000123_20240229_235959_000.txt", CalNameForm::SixDigitCamera, true, 1709251199, true, ""},
        // Digits of an impossible date are read; the caller decides (31 April counts as 1 May).
        {"CAL_000123_20240431_000000_000.txt", CalNameForm::SixDigitCamera, true, 1714521600, false, ""},
        {"CAL_000123_20241203_241000_000.txt", CalNameForm::SixDigitCamera, true, 1733270400 + 600, false, ""},
        {"CAL_000123_2024XX03_021000_000.txt", CalNameForm::SixDigitCamera, false, 0, false,
         "CAL line: no date and time at characters 16-17: CAL_000123_2024XX03_021000_000.txt"},
        {"CAL_000123", CalNameForm::SixDigitCamera, false, 0, false, "CAL line: too short for a date and time: CAL_000123"},
        {"CAL123_20241203_0210", CalNameForm::ThreeDigitCamera, false, 0, false,
         "CAL line: too short for a date and time: CAL123_20241203_0210"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A failed read returns an empty optional and fills the error text. An impossible date
        // still returns a NameDateTime whose IsValid is false.
        const std::optional<station::NameDateTime> t = CalNameDateTime(c.name, c.form, &error);
        // ASSERT rather than EXPECT, so a row that reads differently from the table stops here
        // before the optional is dereferenced.
        ASSERT_EQ(t.has_value(), c.read);
        if (t) {
            EXPECT_EQ(t->Seconds(), c.seconds);
            EXPECT_EQ(t->IsValid(), c.valid);
        } else {
            // The error counts characters from 1. In "CAL_000123_2024XX03…" the letters sit at
            // zero-based 15 and 16, so the message says 16-17.
            EXPECT_EQ(error, c.error);
        }
    }
}

// FFNameDateTime takes fields that ParseFFName has already checked, so it returns a plain
// NameDateTime with no error path.
TEST(NameTimes, TakesTheTimeOfAnFFName) {
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName("FF_001001_20190422_220112_000_0000000.bin");
    ASSERT_TRUE(f);
    const station::NameDateTime t = station::FFNameDateTime(*f);
    EXPECT_EQ(t.Seconds(), 1555970472);
    EXPECT_TRUE(t.IsValid());
}

}  // namespace
