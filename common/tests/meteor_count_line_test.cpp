// The count line of a detection file in the forms the programs have met: padded and unpadded
// counts, blanks or none around "=", a CR LF end, text after the number, and lines that are no
// count line.
#include <gtest/gtest.h>

#include "common/detections/meteor_count_line.h"

namespace {

TEST(MeteorCountLine, ReadsTheCountOfEveryFormAndNothingOfOtherLines) {
    const struct {
        const char* line;
        std::optional<int> count;
        const char* text;  // as the window programs show it
    } cases[] = {
        {"Meteor Count = 000002", 2, " 000002"},
        {"Meteor Count = 00000", 0, " 00000"},
        {"Meteor Count = 000123\r\n", 123, " 000123\r\n"},
        {"Meteor Count =7", 7, "7"},
        {"Meteor Count   =   42 tracks", 42, "   42 tracks"},
        {"Meteor Count = -3", -3, " -3"},
        {"Meteor Count = ", std::nullopt, " "},
        {"Meteor Count = none", std::nullopt, " none"},
        {"Meteor count = 5", std::nullopt, " 5"},
        {"", std::nullopt, ""},
        {"-----------------------------------------------------", std::nullopt,
         "-----------------------------------------------------"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(common::detections::ParseMeteorCount(c.line), c.count);
        EXPECT_EQ(common::detections::MeteorCountText(c.line), c.text);
    }
}

}  // namespace
