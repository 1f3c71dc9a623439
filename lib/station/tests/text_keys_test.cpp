/*
 * Checks how settings text is searched and rewritten. FindLineInFile reads a file and returns the
 * last line that holds a key once "//" comments are cut. SettingsFile::Find works on lines already
 * in memory and uses an IniKey to get found/present flags, the value text and its integer or real
 * parse; a bad value throws an error naming the file, the line number and the key. The number
 * parsers, SetKeyValue and UpdateKeyInFile are also covered: rewrites keep line ends and UTF-16
 * encoding and leave only the settings file in its folder. TempFolder comes from the shared
 * support, whose destructor clears the log file name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <stdexcept>

#include "lib/station/ini_keys.h"
#include "lib/station/text_keys.h"
#include "shared_test_support.h"

namespace fs = std::filesystem;
using station::testing::ReadAll;
using station::testing::TempFolder;
using station::testing::WriteAll;

namespace {

// key includes its '=' as FindLineInFile searches for it, and expected is the whole matching line,
// or empty when nothing matches.
struct LookupCase {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;
};

// gtest prints a failing parameter with PrintTo, so only the case name shows instead of the
// struct's raw bytes.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class FindLineInFileCases : public ::testing::TestWithParam<LookupCase> {};

// value starts non-empty so the cases expecting "" prove FindLineInFile clears it when no line
// matches, rather than leaving what was there.
TEST_P(FindLineInFileCases, FindsTheLastCutLineHoldingTheKey) {
    const LookupCase& c = GetParam();
    TempFolder folder("find");
    WriteAll(folder.Path() / "OrviGUI.ini", c.text);
    std::string value = "left over from an earlier lookup";
    station::FindLineInFile((folder.Path() / "OrviGUI.ini").string(), c.key, value);
    EXPECT_EQ(value, c.expected);
}

// The naming lambda turns each case's name into the test name, so every name here must stay a
// valid gtest identifier (letters, digits, underscores). Together the cases show the match is
// case-sensitive, needs no blank before '=', keeps the blank left before a cut comment, and strips
// a trailing CR.
INSTANTIATE_TEST_SUITE_P(
    Table, FindLineInFileCases,
    ::testing::Values(
        LookupCase{"TwoLinesTheLaterWins", "ftpsite=first.example\nx\nftpsite=second.example\n", "ftpsite=",
                   "ftpsite=second.example"},
        LookupCase{"KeyOnlyAfterCommentIsNotFound", "x=1 //ftpsite=hidden\n", "ftpsite=", ""},
        LookupCase{"CommentIsCutFromTheFoundLine", "ftpsite=host.example //the server\n", "ftpsite=",
                   "ftpsite=host.example "},
        LookupCase{"CaseCounts", "FTPSITE=upper.example\n", "ftpsite=", ""},
        LookupCase{"BlankBeforeEqualsIsNoMatch", "ftpsite =spaced.example\n", "ftpsite=", ""},
        LookupCase{"CrLfLinesLoseTheirCr", "a=1\r\nftpsite=crlf.example\r\nb=2\r\n", "ftpsite=",
                   "ftpsite=crlf.example"},
        LookupCase{"MissingKeyGivesEmpty", "a=1\nb=2\n", "ftpsite=", ""},
        LookupCase{"LastLineWithoutLineEnd", "ftpsite=a\nftpsite=b", "ftpsite=", "ftpsite=b"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A missing folder makes the read fail. The test needs the path inside the exception message, not
// just an exception.
TEST(FindLineInFile, UnreadableFileIsAnErrorNamingIt) {
    std::string value;
    try {
        station::FindLineInFile("/nonexistent/OrviGUI.ini", "x", value);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/OrviGUI.ini"), std::string::npos);
    }
}

// key is one of the station::ini descriptors. integer and real are the expected numeric parses,
// and stay 0 where the key holds text or is missing.
struct KeyCase {
    const char* name;
    const char* text;
    station::IniKey key;
    bool found;
    const char* value;
    int64_t integer;
    double real;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class SettingsKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SettingsKeyCases, TakesTheValueFromItsPositions) {
    const KeyCase& c = GetParam();
    // SplitTextLines feeds the text straight into SettingsFile, so these cases test Find alone
    // without touching the disk.
    station::SettingsFile file("OrviGUI.ini", station::SplitTextLines(c.text));
    station::KeyResult result = file.Find(c.key);
    EXPECT_EQ(result.found, c.found);
    EXPECT_EQ(result.text, c.value);
    EXPECT_EQ(result.integer, c.integer);
    EXPECT_DOUBLE_EQ(result.real, c.real);
}

using station::KeyLookup;
namespace ini = station::ini;

// The cases separate the key kinds: "Anywhere" keys match inside a line and the last match wins,
// "Begins" keys skip lines that don't start with the key, the program key has its blanks removed,
// and "AtStart" keys take the first word as a number. In the last case 1234567890123 is cut to its
// first 10 digits, and 1234567890 still fits a 32-bit integer (maximum 2147483647).
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsKeyCases,
    ::testing::Values(
        KeyCase{"AnywhereUncutLastWins", "//minimumStarCount=40\nminimumStarCount=25\n", ini::kMinimumStarCount,
                true, "25", 25, 0.0},
        KeyCase{"RealWithPoint", "O-C(arcmin)=2.0\r\n", ini::kOCArcmin, true, "2.0", 0, 2.0},
        KeyCase{"MissingInteger", "x=1\n", ini::kArchiveFlag, false, "", 0, 0.0},
        KeyCase{"BeginsIgnoresIndentedLines", "CaptureProgram=grab2255.exe\n CaptureProgram=grabusb.exe\n",
                ini::kCaptureProgram, true, "grab2255.exe", 0, 0.0},
        KeyCase{"BlanksRemovedFromProgram", "CaptureProgram=grab 812.exe\n", ini::kCaptureProgram, true,
                "grab812.exe", 0, 0.0},
        KeyCase{"CameraListRaw", "cameralist=1001 1002 1003\n", ini::kCameraList, true, "1001 1002 1003", 0, 0.0},
        KeyCase{"CameraListFirstWord", "cameralist=1001 1002\n", ini::kCameraListAtStart, true, "1001", 1001, 0.0},
        KeyCase{"PasswordPositions", "ftppassword=secret\n", ini::kFtpPassword, true, "secret", 0, 0.0},
        KeyCase{"FtpDirCutAtComment", "ftpdir=in\\station //where\n", ini::kFtpDir, true, "in\\station ", 0, 0.0},
        KeyCase{"ArchiveBaseTextAfterEquals", "ArchivePath_base=/srv/archive\n", ini::kArchivePathBase, true,
                "/srv/archive", 0, 0.0},
        KeyCase{"RecipientEmpty", "IdMessage1.Recipients.Address4=\n", ini::kRecipient4, true, "", 0, 0.0},
        KeyCase{"ValueLongerThanItsFieldIsCut", "archive_flag=1234567890123\n", ini::kArchiveFlag, true,
                "1234567890", 1234567890, 0.0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// found means the key text occurs somewhere in the line; present also needs it at the line's
// start. "x IncludeExtraBinFiles=true" therefore gives found but not present.
TEST(SettingsKeys, IncludeExtraBinFilesMustBeginItsLine) {
    station::SettingsFile starts("OrviGUI.ini", {"IncludeExtraBinFiles=true"});
    station::SettingsFile inside("OrviGUI.ini", {"x IncludeExtraBinFiles=true"});
    EXPECT_TRUE(starts.Find(ini::kIncludeExtraBinFiles).present);
    EXPECT_TRUE(inside.Find(ini::kIncludeExtraBinFiles).found);
    EXPECT_FALSE(inside.Find(ini::kIncludeExtraBinFiles).present);
}

struct BadValue {
    const char* line;
    station::IniKey key;
};

void PrintTo(const BadValue& c, std::ostream* out) { *out << c.line; }

class SettingsBadValues : public ::testing::TestWithParam<BadValue> {};

TEST_P(SettingsBadValues, AreErrorsNamingFileKeyAndLine) {
    station::SettingsFile file("/station/ORVI/OrviGUI.ini", {"a=1", GetParam().line});
    try {
        file.Find(GetParam().key);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("/station/ORVI/OrviGUI.ini line 2"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().key.key), std::string::npos) << message;
    }
}

// Integer values get no comment cutting and no leading blank. Reals need '.' as the decimal point,
// and AtStart keys need a leading number. For the last line, "minimumStarCount=" is 17 characters;
// read 17 characters from the line's start, the "//" prefix shifts the slice so the value text is
// "t=25", which is not a number.
INSTANTIATE_TEST_SUITE_P(Table, SettingsBadValues,
                         ::testing::Values(BadValue{"archive_flag=one", ini::kArchiveFlag},
                                           BadValue{"archive_flag=1 //copy", ini::kArchiveFlag},
                                           BadValue{"archive_flag= 1", ini::kArchiveFlag},
                                           BadValue{"O-C(arcmin)=2,0", ini::kOCArcmin},
                                           // no 32-bit number, no finite one
                                           BadValue{"archive_flag=4294967297", ini::kArchiveFlag},
                                           BadValue{"O-C(arcmin)=nan", ini::kOCArcmin},
                                           BadValue{"O-C(arcmin)=-inf", ini::kOCArcmin},
                                           BadValue{"1st_Camera_number=10x1", ini::kFirstCameraAtStart},
                                           BadValue{"cameralist=abc 1001", ini::kCameraListAtStart},
                                           // positions count from the line's start, so a later
                                           // commented line gives "t=25"
                                           BadValue{"//minimumStarCount=25", ini::kMinimumStarCount}),
                         [](const ::testing::TestParamInfo<BadValue>& info) {
                             // Cases are named by index because the lines hold '=', '/', ',' and
                             // blanks, which gtest does not allow in test names.
                             return "Line" + std::to_string(info.index);
                         });

TEST(SettingsKeys, DecimalPointWhateverTheLocale) {
    // The conversion never asks the C library's locale: a comma is no decimal point even where
    // the desktop's locale would take it (platform/forms resets the locale Qt adopts).
    double value = 0.0;
    // The parse must take the whole text. A comma, or a blank before the digits, makes it fail
    // instead of stopping at the first bad character.
    EXPECT_TRUE(station::ParseDecimalNumber("1.5", value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_FALSE(station::ParseDecimalNumber("1,5", value));
    EXPECT_FALSE(station::ParseDecimalNumber(" 1.5", value));
    EXPECT_TRUE(station::ParseDecimalNumber("-6", value));
    EXPECT_DOUBLE_EQ(value, -6.0);
}

TEST(SettingsKeys, NumbersAreTheProgramsOwn) {
    // Whole numbers are 32-bit, as the window programs' integers; reals are finite.
    int64_t whole = 0;
    // The accepted range is exactly -2147483648 to 2147483647. One step past either end fails,
    // even though int64_t could hold it.
    EXPECT_TRUE(station::ParseWholeNumber("2147483647", whole));
    EXPECT_TRUE(station::ParseWholeNumber("-2147483648", whole));
    EXPECT_EQ(whole, -2147483648LL);
    EXPECT_FALSE(station::ParseWholeNumber("2147483648", whole));
    EXPECT_FALSE(station::ParseWholeNumber("-2147483649", whole));
    double real = 0.0;
    // The non-finite spellings are refused in either case. 1e300 is still accepted because it is a
    // finite double.
    for (const char* text : {"nan", "inf", "-infinity", "NAN"}) EXPECT_FALSE(station::ParseDecimalNumber(text, real)) << text;
    EXPECT_TRUE(station::ParseDecimalNumber("1e300", real));
}

TEST(SetKeyValue, RewritesOnlyLinesWhoseKeyPartHoldsTheKey) {
    TempFolder folder("setkey");
    // Clears any log file name an earlier test left, so SetKeyValue's logging writes no file into
    // another test's folder.
    station::SetLogFileName("");
    std::vector<std::string> lines = {"ArchivePath_base=/old/place", "archivepath=/other",
                                      "//ArchivePath_base=/commented", "DeleteBinFiles=delete //ArchivePath",
                                      "Comment ArchivePath without equals"};
    // Only lines with '=' whose part before '=' holds the key, in any letter case, are rewritten,
    // and only after the '='. A "//" line, a key only inside a comment, and a line without '='
    // stay as they were.
    station::SetKeyValue(lines, "ArchivePath", "/new/place");
    EXPECT_EQ(lines[0], "ArchivePath_base=/new/place");
    EXPECT_EQ(lines[1], "archivepath=/new/place");
    EXPECT_EQ(lines[2], "//ArchivePath_base=/commented");
    EXPECT_EQ(lines[3], "DeleteBinFiles=delete //ArchivePath");
    EXPECT_EQ(lines[4], "Comment ArchivePath without equals");
}

TEST(UpdateKeyInFile, KeepsLineEndsAndLeavesNoTemporaryFile) {
    TempFolder folder("update");
    fs::path ini = folder.Path() / "OrviGUI.ini";
    // The text mixes CRLF and LF ends, and the last line has none. Each line must keep its own end
    // after the rewrite.
    WriteAll(ini, "ftpsite=x\r\nArchivePath_base=/old\r\n//ArchivePath_base=/c\r\nDeleteBinFiles=delete //ArchivePath\nlast=1");
    station::UpdateKeyInFile(ini.string(), "ArchivePath", "/srv/new");
    EXPECT_EQ(ReadAll(ini),
              "ftpsite=x\r\nArchivePath_base=/srv/new\r\n//ArchivePath_base=/c\r\nDeleteBinFiles=delete //ArchivePath\nlast=1");
    // Counting entries shows the temporary file used for the rewrite does not remain: only the
    // settings file is left.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A UTF-16 settings file (as a Windows editor saves "Unicode") holds the key as its readers
// decode it: the rewrite finds it there and keeps the file's encoding, byte order and mark.
TEST(UpdateKeyInFile, RewritesAUtf16FileInItsOwnEncoding) {
    // Builds a UTF-16 file with its byte-order mark by padding each byte with a zero on the side
    // the byte order needs. This works only for ASCII text like that used here.
    auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : text) {
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TempFolder folder("update16");
        fs::path ini = folder.Path() / "OrviGUI.ini";
        WriteAll(ini, utf16("ftpsite=x\r\nArchivePath_base=/old\r\nlast=1", bigEndian));
        station::UpdateKeyInFile(ini.string(), "ArchivePath", "/srv/new");
        EXPECT_EQ(ReadAll(ini), utf16("ftpsite=x\r\nArchivePath_base=/srv/new\r\nlast=1", bigEndian));
        std::string value;
        // Reading back through FindLineInFile shows the lookup decodes the same UTF-16 file the
        // rewrite produced.
        station::FindLineInFile(ini.string(), "ArchivePath_base=", value);
        EXPECT_EQ(value, "ArchivePath_base=/srv/new");
    }
}

TEST(UpdateKeyInFile, ReadOnlyFolderKeepsTheOriginalAndReportsIt) {
    // Root ignores the folder's missing write permission, so the rewrite would succeed and the
    // test would have nothing to check.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder("readonly");
    fs::path station = folder.Path() / "ORVI";
    fs::path ini = station / "OrviGUI.ini";
    const std::string original = "ArchivePath_base=/old\r\nother=1\r\n";
    WriteAll(ini, original);
    // Read and execute only: the settings file can still be read, but nothing can be created in or
    // renamed into the folder.
    fs::permissions(station, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(station::UpdateKeyInFile(ini.string(), "ArchivePath", "/new"), std::runtime_error);
    // Write permission is restored before the checks, so TempFolder can delete the folder even if
    // an assertion fails.
    fs::permissions(station, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(ini), original);
    // Exactly one entry means the failed rewrite left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(station), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

// Whoever runs the tests (root writes into read-only folders): a temporary file that cannot be
// made leaves the settings as they were.
TEST(UpdateKeyInFile, TemporaryFileThatCannotBeMadeKeepsTheOriginal) {
    TempFolder folder("blocked");
    fs::path ini = folder.Path() / "OrviGUI.ini";
    const std::string original = "ArchivePath_base=/old\r\n";
    WriteAll(ini, original);
    // A folder with the temporary file's name (settings name, ".new" and the process id) makes
    // creating that file fail for any user, including root.
    fs::create_directories(ini.string() + ".new" + std::to_string(getpid()));  // takes the temporary's name
    EXPECT_THROW(station::UpdateKeyInFile(ini.string(), "ArchivePath", "/new"), std::runtime_error);
    EXPECT_EQ(ReadAll(ini), original);
}

}  // namespace
