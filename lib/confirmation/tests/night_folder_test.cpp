// Where a night's FF files are read from: the header's FF folder, or, for a night that moved,
// the detection file's own folder; none when neither holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/confirmation/night_folder.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The FF file name that the detection text names and that the cases lay in the folders; it is only
// ever matched by equal text.
const char* const kFF = "FF_000101_20261214_033000_000_0000000.bin";

// A detection file's text naming the FF file (or none).
std::string DetectionText(bool withTrack) {
    // The count digit is 1 with a track and 0 without, so the text holds one track or none.
    std::string text = "Meteor Count = 00000" + std::string(withTrack ? "1" : "0") + "\r\n-----\r\n";
    // With a track, a dashed line is followed by the FF file name on its own line; without one,
    // the text stops after the first separator.
    if (withTrack) text += "-------------------------------------------------------\r\n" + std::string(kFF) + "\r\n";
    return text;
}

}  // namespace

// Each case rebuilds the tree from nothing, always with the packaged folder holding the detection
// file. The header's folder is then made or left out, and the FF file is laid in either place,
// both or neither.
TEST(NightFolder, TheHeadersFolderUnlessTheNightMovedBesideItsFile) {
    test_support::TempFolder temp;
    const std::string before = temp.Folder() + "ORVI/ArchivedFiles/2026_12_14_01_00_00/";
    const std::string packaged = temp.Folder() + "ORVI/SubmissionFiles/sub/ArchivedFiles/2026_12_14_01_00_00/";
    const std::string other = temp.Folder() + "ORVI/ArchivedFiles/2026_12_15_01_00_00/";
    const struct {
        const char* what;
        bool withTrack;
        bool ffBefore, ffPackaged;  // where the FF file lies
        bool beforeExists;          // the header's folder is still there
        std::string header;
        std::string expected;       // "" for none
    } cases[] = {
        {"still in place", true, true, false, true, before, before},
        {"in both places: the header's", true, true, true, true, before, before},
        {"moved", true, false, true, false, before, packaged},
        {"moved, the old folder made again empty", true, false, true, true, before, packaged},
        {"nowhere", true, false, false, false, before, ""},
        {"no track, moved whole", false, false, false, false, before, packaged},
        {"no track, the header's folder there", false, false, false, true, before, before},
        {"no track, another session's folder named", false, false, false, false, other, other},
        {"no track, no folder named", false, false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the whole tree keeps any folder or FF file of the previous case from changing
        // this one.
        fs::remove_all(temp.Path() / "ORVI");
        fs::create_directories(packaged);
        if (c.beforeExists) fs::create_directories(before);
        if (c.ffBefore) test_support::WriteAll(before + kFF, "ff");
        if (c.ffPackaged) test_support::WriteAll(packaged + kFF, "ff");
        const std::string detections = packaged + "FTPdetectinfo_0101_2026_12_14.txt";
        test_support::WriteAll(detections, DetectionText(c.withTrack));
        const confirmation::NightFolder found = confirmation::FindNightFolder(detections, c.header);
        EXPECT_EQ(found.ffFolder, c.expected) << found.message;
        // An ERROR is expected exactly when no folder is found for a night with a track. "No
        // track, no folder named" gives an empty folder with no error.
        EXPECT_EQ(found.message.find("ERROR") != std::string::npos, found.ffFolder.empty() && c.withTrack)
            << found.message;
    }
}
