// The live viewers' snapshot folder, numbering, unwritable snapshots and stop keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/station/captured_folder_names.h"
#include "lib/capture_display/live_view.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace capture;

// Covers three locations: inside a station folder, in a bin beside one, and in a bin with no ORVI
// sibling, which gets the absolute default.
TEST(LiveView, SnapshotBaseFollowsTheStationFolder) {
    test_support::TempFolder temp("live_view_base");
    const std::string root = temp.Path().string();
    fs::create_directories(root + "/ORVI/bin");
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/lone/bin");
    EXPECT_EQ(SnapshotBase(root + "/ORVI/bin/scopeusb"), root + "/ORVI/CapturedFiles/");
    // Two levels up from root/bin/scopeusb is root, where root/ORVI exists.
    EXPECT_EQ(SnapshotBase(root + "/bin/scopeusb"), root + "/ORVI/CapturedFiles/");
    // root/lone has no ORVI folder, so the fixed default comes back.
    EXPECT_EQ(SnapshotBase(root + "/lone/bin/scopeusb"), "/ORVI/CapturedFiles/");
}

TEST(LiveView, SnapshotsAreNumberedAndOneThatCannotBeWrittenOnlyPrintsALine) {
    test_support::TempFolder temp("live_view_snaps");
    const std::string root = temp.Path().string();
    std::string said;
    auto say = [&said](const std::string& t) { said += t; };
    // Only three bytes are set and the rest are zero; 4x8 gives 32 pixel bytes.
    const uint8_t frame[4 * 8] = {1, 2, 3};

    Snapshots good(root + "/CapturedFiles/");
    EXPECT_FALSE(good.Due());
    good.Request();
    ASSERT_TRUE(good.Due());
    good.Take(frame, 4, 8, say);
    EXPECT_FALSE(good.Due());
    good.Request();
    good.Take(frame, 4, 8, say);
    ASSERT_FALSE(good.Folder().empty());
    // The file holds 1078 header and palette bytes plus the 32 pixel bytes.
    EXPECT_EQ(fs::file_size(good.Folder() + "Snapshot_0001.bmp"), 1078u + 32u);
    EXPECT_TRUE(fs::exists(good.Folder() + "Snapshot_0002.bmp"));
    // The folder is the one the window programs know as a snapshot folder, not a session.
    EXPECT_EQ(fs::path(good.Folder()).parent_path().parent_path(), fs::path(root + "/CapturedFiles"));
    // Folder() ends in '/', so its parent_path is the dated folder itself, and that folder's
    // parent is CapturedFiles.
    EXPECT_TRUE(common::station::IsSnapshotFolderName(fs::path(good.Folder()).parent_path().filename().string()))
        << good.Folder();

    // A base below a plain file: no folder, no file, a line, and the viewer goes on.
    std::ofstream(root + "/plain") << "x";
    // Making the folder fails because "plain" is a file, so the folder error line is printed and
    // then the BMP write fails as well.
    Snapshots bad(root + "/plain/CapturedFiles/");
    bad.Request();
    said.clear();
    bad.Take(frame, 4, 8, say);
    EXPECT_NE(said.find(" ====> ERROR: Snapshot not saved:"), std::string::npos) << said;
    // The failed snapshot still counted as taken.
    EXPECT_FALSE(bad.Due());
}

// Two presses read before the next pass (scopeusb also reads keys while it waits for a frame)
// give two snapshots, one per pass.
TEST(LiveView, TwoQuickRequestsGiveTwoSnapshotsOnePerPass) {
    test_support::TempFolder temp("live_view_quick");
    std::string said;
    auto say = [&said](const std::string& t) { said += t; };
    const uint8_t frame[4 * 8] = {7};
    Snapshots snapshots(temp.Path().string() + "/CapturedFiles/");
    // asked_ reaches 2 before any Take, so Due holds for exactly two passes.
    snapshots.Request();
    snapshots.Request();
    for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_TRUE(snapshots.Due()) << "pass " << pass;
        snapshots.Take(frame, 4, 8, say);
    }
    EXPECT_FALSE(snapshots.Due());
    EXPECT_TRUE(fs::exists(snapshots.Folder() + "Snapshot_0001.bmp")) << said;
    EXPECT_TRUE(fs::exists(snapshots.Folder() + "Snapshot_0002.bmp")) << said;
}

TEST(LiveView, StopKeysNeedCtrlPTwiceAndAnyOtherKeyContinues) {
    std::string said;
    auto say = [&said](const std::string& t) { said += t; };
    StopKeys keys;
    // With no prompt pending, an ordinary key prints nothing and does not stop.
    EXPECT_FALSE(keys.OnKey('a', say));
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(keys.OnKey(kViewerKeyCtrlP, say));
    EXPECT_TRUE(keys.Pending());
    EXPECT_NE(said.find(" Are you sure?  Enter CTRL-P again to verify stop capture\n"), std::string::npos);
    // CTRL-R, like any key other than CTRL-P, cancels the prompt and prints the continue line.
    EXPECT_FALSE(keys.OnKey(kViewerKeyCtrlR, say));
    EXPECT_FALSE(keys.Pending());
    EXPECT_NE(said.find(" Continuing with video capture,  enter CTRL-P to halt\n\n"), std::string::npos);
    // A CTRL-P after a cancel only prompts again; the next CTRL-P stops.
    EXPECT_FALSE(keys.OnKey(kViewerKeyCtrlP, say));
    EXPECT_TRUE(keys.OnKey(kViewerKeyCtrlP, say));
}
