// The count line of a detection file in the forms the programs have met: padded and unpadded
// counts, blanks or none around "=", a CR LF end, text after the number, and lines that are no
// count line.
#include <gtest/gtest.h>

#include "common/detections/meteor_count_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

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

// A detection file begins with its count line; an empty file or one without it (a detector
// stopped by a full disk before its header was written) is none.
TEST(MeteorCountLine, ADetectionFileBeginsWithItsCountLine) {
    test_support::TempFolder folder;
    const struct {
        const char* name;
        const char* text;
        bool detections;
    } cases[] = {
        {"header", "Meteor Count = 000002\r\n-----\r\n", true},
        {"no tracks", "Meteor Count = 000000\n", true},
        {"count line alone, no line end", "Meteor Count = 000000", true},
        {"empty", "", false},
        {"the header cut before its count", "Meteor Cou", false},
        {"a rule first", "-----\r\nMeteor Count = 000001\r\n", false},
        {"a negative count", "Meteor Count = -1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "FTPdetectinfo_000123_2024_12_02_18_00_00.txt";
        test_support::WriteAll(path, c.text);
        EXPECT_EQ(common::detections::IsDetectionFile(path), c.detections);
    }
    EXPECT_FALSE(common::detections::IsDetectionFile(folder / "missing.txt"));
    EXPECT_FALSE(common::detections::IsDetectionFile(folder.Folder()));
}

}  // namespace
