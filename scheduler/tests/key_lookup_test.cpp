/*
 * Tests station::FindLineInFile and station::ReadTextLines against files written byte for byte
 * into a temporary folder. A table of LookupCase values drives one parameterised test. The table
 * checks which line FindLineInFile returns: the last line holding the key, matched anywhere in the
 * line and case-sensitively, with text from "//" on cut away before matching. It also checks that
 * byte-order marks are handled and that a miss gives an empty value. Separate tests cover the
 * error raised for a missing file and how ReadTextLines splits lines.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

#include "lib/station/text_keys.h"
#include "scheduler/key_lookup.h"
#include "scheduler/tests/temp_folder.h"

using scheduler_test::TempFolder;
using scheduler_test::WriteBytes;

namespace {

// UTF-16 of an ASCII text, with its byte-order mark.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    // The mark comes first, then each ASCII char becomes one 16-bit unit, so "ab" little-endian is
    // FF FE 'a' 00 'b' 00; non-ASCII text would not be valid UTF-16 here.
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// The key is passed unchanged, so whether it ends in '=' decides if "SunAngle =-3" matches.
struct LookupCase {
    const char* name;
    std::string bytes;
    const char* key;
    const char* expected;
};

// Lets gtest show the case name in failure messages instead of dumping the raw bytes.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }


}  // namespace

class FindLineInFile : public testing::TestWithParam<LookupCase> {};

TEST_P(FindLineInFile, FindsTheLastLineHoldingTheKey) {
    const LookupCase& c = GetParam();
    TempFolder dir(std::string("lookup_") + c.name);
    WriteBytes(dir / "OrviGUI.ini", c.bytes);
    // A stale value proves the lookup overwrites it, with an empty string on a miss.
    std::string value = "left over from before";
    station::FindLineInFile(dir / "OrviGUI.ini", c.key, value);
    EXPECT_EQ(value, c.expected);
}

// Each instance is named after its case, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FindLineInFile,
    testing::Values(
        LookupCase{"crlf", "SunAngle=-12\r\nNcameras=4\r\n", "SunAngle=", "SunAngle=-12"},
        LookupCase{"lf_no_final_end", "a=1\nSunAngle=-5", "SunAngle=", "SunAngle=-5"},
        LookupCase{"utf8_mark", "\xEF\xBB\xBFSunAngle=-6\r\n", "SunAngle=", "SunAngle=-6"},
        LookupCase{"utf16le_mark", Utf16("x=1\r\nSunAngle=-7\r\n", false), "SunAngle=", "SunAngle=-7"},
        LookupCase{"utf16be_mark", Utf16("SunAngle=-8\r\ny=2\r\n", true), "SunAngle=", "SunAngle=-8"},
        LookupCase{"comment_cut", "SunAngle=-9 //was -12\r\n", "SunAngle=", "SunAngle=-9 "},
        LookupCase{"key_only_after_comment", "Mail=x //SunAngle=-1\r\n", "SunAngle=", ""},
        LookupCase{"blank_before_equals", "SunAngle =-3\r\n", "SunAngle=", ""},
        LookupCase{"blank_before_equals_kept", "SunAngle =-3\r\n", "SunAngle", "SunAngle =-3"},
        LookupCase{"last_line_wins", "SunAngle=-1\r\nSunAngle=-2\r\nx=3\r\n", "SunAngle=", "SunAngle=-2"},
        LookupCase{"anywhere_in_line", "  #SunAngle=-4\r\n", "SunAngle=", "  #SunAngle=-4"},
        LookupCase{"case_sensitive", "sunangle=-4\r\n", "SunAngle=", ""},
        LookupCase{"missing_key", "Ncameras=4\r\n", "SunAngle=", ""},
        LookupCase{"empty_file", "", "SunAngle=", ""}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// The error text must contain the file name, and the value must still be emptied.
TEST(FindLineInFileOfNoFile, AMissingFileIsAnErrorNamingIt) {
    TempFolder dir("lookup_missing");
    std::string value = "x";
    try {
        station::FindLineInFile(dir / "DonglesConfig.txt", "1st PC", value);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("DonglesConfig.txt"), std::string::npos);
    }
    EXPECT_EQ(value, "");
}

TEST(ReadTextLines, DecodesByteOrderMarksAndSplitsAtCrLfAndLf) {
    TempFolder dir("lines");
    WriteBytes(dir / "t.txt", Utf16("a\r\nb\nc\r\n\r\ne", false));
    // "\r\n\r\n" yields an empty line, and the final "e" counts as a line without a line end.
    EXPECT_EQ(station::ReadTextLines(dir / "t.txt"), (std::vector<std::string>{"a", "b", "c", "", "e"}));
}
