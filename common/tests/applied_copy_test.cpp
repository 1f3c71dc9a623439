#include "common/detections/applied_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using common::detections::AppliedCopyPath;
using common::detections::AppliedCopySource;
using common::detections::IsAppliedCopyName;

// platesky's copy is told by its name alone: "C" before ".txt". A night's detection files end in
// the session's time, so none of them is a copy; a copy of a copy comes back one "C" at a time.
TEST(AppliedCopy, NamesOfCopiesAndTheFilesTheyWereMadeFrom) {
    struct Case {
        const char* name;
        const char* source;  // "": no copy
    };
    const std::vector<Case> cases = {
        {"FTPdetectinfo_000101000104_2026_06_21_22_01_50C.txt", "FTPdetectinfo_000101000104_2026_06_21_22_01_50.txt"},
        {"FTPdetectinfo_000101000104_2026_06_21_22_01_50CC.txt", "FTPdetectinfo_000101000104_2026_06_21_22_01_50C.txt"},
        {"FTPdetectinfo_000101000104_2026_06_21_22_01_50C.TXT", "FTPdetectinfo_000101000104_2026_06_21_22_01_50.TXT"},
        {"FTPdetectinfo_000101000104_2026_06_21_22_01_50.txt", ""},
        {"FTPdetectinfo_000101000102000103000104_2026_06_21_22_01_50.txt", ""},
        {"FTPdetectinfo_800001_Subset.txt", ""},
        {"FTPdetectinfo_000101000104_2026_06_21_22_01_50c.txt", ""},
        {"C.txt", ""},
        {"FTPdetectinfo_x_C.txt.night", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAppliedCopyName(c.name), *c.source != '\0');
        EXPECT_EQ(AppliedCopySource(c.name), c.source);
        if (*c.source != '\0' && std::string(c.name).ends_with(".txt")) {
            EXPECT_EQ(AppliedCopyPath(c.source), c.name);
        }
    }
}
