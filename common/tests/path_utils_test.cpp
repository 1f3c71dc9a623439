/*
 * Checks the path helpers. SplitPathName cuts a path at its last slash or backslash into folder
 * and name, AppendBackslash ends a non-empty folder with one '/', and IsBareFileName accepts only
 * a name that cannot leave its folder.
 */
#include "common/text/path_utils.h"

#include <gtest/gtest.h>

using common::text::AppendBackslash;
using common::text::IsBareFileName;
using common::text::SplitPathName;

TEST(SplitPathName, SplitsAtTheLastSeparator) {
    struct Case { const char* path; const char* folder; const char* name; };
    const Case cases[] = {
        {"/st/ORVI/CapturedFiles/2026_01_02_03_04_05/FF_000123_x.bin",
         "/st/ORVI/CapturedFiles/2026_01_02_03_04_05", "FF_000123_x.bin"},
        {"/FTPdetectinfo.txt", "", "FTPdetectinfo.txt"},
        {"Cal/", "Cal", ""},
        {"C:\\ORVI\\Cal\\CameraSites.txt", "C:\\ORVI\\Cal", "CameraSites.txt"},
        {"a/b\\c", "a/b", "c"},
        // No separator at all: the whole path is the name, the folder is the current one.
        {"FTPdetectinfo_000123.txt", "", "FTPdetectinfo_000123.txt"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start as "stale", so every case, the empty results included, shows they are
        // overwritten.
        std::string folder = "stale", name = "stale";
        SplitPathName(c.path, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(SplitPathName, OutputMayBeTheInput) {
    std::string path = "/a/b/c.txt", name;
    // The folder output is the input string itself, so the input must be read before either output
    // is written.
    SplitPathName(path, path, name);
    EXPECT_EQ(path, "/a/b");
    EXPECT_EQ(name, "c.txt");
}

TEST(AppendBackslash, EndsAFolderWithOneSeparator) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/st/ORVI/Cal", "/st/ORVI/Cal/"},
        {"/st/ORVI/Cal/", "/st/ORVI/Cal/"},
        {"C:\\ORVI\\Cal\\", "C:\\ORVI\\Cal/"},
        {"/", "/"},
        {"", ""},
    };
    // A trailing backslash becomes '/', "/" stays as it is, and an empty string stays empty.
    for (const Case& c : cases) {
        std::string path = c.in;
        AppendBackslash(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST(IsBareFileName, OnlyANameThatStaysInItsFolder) {
    for (const char* name : {"cam123.txt", "CAL_000123_2024.txt", "a b", "...", ".hidden"})
        EXPECT_TRUE(IsBareFileName(name)) << name;
    // These are rejected: the empty name, "." and "..", anything with either separator, a drive
    // prefix, and an absolute path. "..." and ".hidden" pass.
    for (const char* name : {"", ".", "..", "../cam.txt", "sub/cam.txt", "..\\cam.txt", "C:cam.txt", "/etc/passwd"})
        EXPECT_FALSE(IsBareFileName(name)) << name;
}
