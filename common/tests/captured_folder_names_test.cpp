// The names of the folders below CapturedFiles: the live viewers' snapshot folders told apart
// from the captured sessions.
#include "common/station/captured_folder_names.h"

#include <gtest/gtest.h>

#include <string>

using common::station::IsSnapshotFolderName;

TEST(CapturedFolderNames, TheViewersSnapshotFolderIsNamedByItsDateAndKnownAsSuch) {
    EXPECT_EQ(common::station::SnapshotFolderName(2024, 5, 7), "2024_05_07_Snapshots");
    EXPECT_TRUE(IsSnapshotFolderName(common::station::SnapshotFolderName(2026, 12, 31)));
    const struct {
        const char* name;
        bool snapshots;
    } cases[] = {
        {"2026_06_21_Snapshots", true},
        {"2026_06_21_22_01_50", false},        // a captured session
        {"2026_06_21_snapshots", false},       // not the viewers' spelling
        {"2026_6_21_Snapshots", false},        // not the viewers' date
        {"2026_06_21_Snapshots_old", false},   // renamed by the operator
        {"x2026_06_21_Snapshots", false},
        {"2026_06_2a_Snapshots", false},
        {"2026-06-21_Snapshots", false},
        {"Snapshots", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSnapshotFolderName(c.name), c.snapshots) << c.name;
}
