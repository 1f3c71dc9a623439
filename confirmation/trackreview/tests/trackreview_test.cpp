// trackreview on a fixture night: which keys stay on a track, and that nothing is written or
// renamed but the new JPEGs folder.
#include <gtest/gtest.h>

#include <map>

#include "confirmation/trackvet/tests/night_fixture.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;

namespace {

// Every file below the folder with its contents.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path().string()) : "<folder>";
    }
    return files;
}

}  // namespace

TEST(Trackreview, StayKeysStayOtherKeysMoveOnAndNothingIsWritten) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    for (int k = 0; k < 10; ++k) {
        // One segment for the first: shown like any other.
        tracks.push_back(night.PlainTrack(101, 5 * k, cal, k == 0 ? 1 : 6));
        if (k != 2) night.WriteFF(tracks.back().ffName, 101, {tracks.back()});
    }
    // Track 3's FF file is damaged: passed over, and left as it is.
    nightfixture::WriteFile(night.FFFolder() + tracks[2].ffName, "not an FF file");
    const std::string detections = night.WriteDetections(tracks);
    const auto before = Snapshot(night.Station());

    // Seven keys that stay on track 1, then ENTER, BACKSPACE and 5 move on (past the damaged
    // track 3), so the script runs out on the fifth track.
    const nightfixture::RunResult run = night.Run(
        "trackreview", {detections},
        "key T\nkey L\nkey S\nkey B\nkey N\nkey ^B\nkey ^N\nkey t\nkey ENTER\nkey BACKSPACE\nkey 5\n");
    EXPECT_EQ(run.exitCode, 97) << run.output;
    EXPECT_NE(run.output.find("  Meteor Station Review Detectinfo  2.30 "), std::string::npos);
    EXPECT_NE(run.output.find("\n Showing     5 of    10 \n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\n Showing     6 of    10 \n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Processing event 1 of file"), std::string::npos);
    EXPECT_EQ(run.output.find("Processing event 3 of file"), std::string::npos);

    auto after = Snapshot(night.Station());
    EXPECT_EQ(after.erase(night.FFFolder() + "JPEGs"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(night.FFFolder() + "JPEGs"));
}

TEST(Trackreview, EndsWithZeroAfterTheLastTrack) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks = {night.ShowerTrack(101, 0, cal, ra, dec)};
    night.WriteFF(tracks[0].ffName, 101, tracks);
    const std::string detections = night.WriteDetections(tracks);
    const nightfixture::RunResult run = night.Run("trackreview", {detections}, "key x\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" Associated with Radiant ZEN"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);
    EXPECT_TRUE(fs::exists(night.Root() + "windows/Active_Radiants.jpg"));
}

// A night packaged into its submission folder still names, in its detection file, the FF folder
// where it was before: the review shows the FF files beside the detection file and makes nothing
// where the night no longer is; with the FF files in neither place it says so and ends.
TEST(Trackreview, APackagedNightIsShownFromBesideItsDetectionFile) {
    const std::string session = "2026_12_14_01_00_00";
    for (const bool ffFilesThere : {true, false}) {
        SCOPED_TRACE(ffFilesThere ? "FF files beside the detection file" : "FF files nowhere");
        Night night("SubmissionFiles/2026_12_14_000101_01_00_00/ArchivedFiles", session);
        double ra, dec;
        night.WriteCalendar(ra, dec);
        const std::string cal = night.WriteCal(101);
        const std::vector<FTPMeteorRecord> tracks = {night.PlainTrack(101, 0, cal, 6), night.PlainTrack(101, 10, cal, 6)};
        if (ffFilesThere)
            for (const FTPMeteorRecord& t : tracks) night.WriteFF(t.ffName, 101, {t});
        const std::string before = night.Station() + "ArchivedFiles/" + session + "/";
        const std::string detections = night.WriteDetections(tracks, "FTPdetectinfo_0101_2026_12_14.txt", before);
        const nightfixture::RunResult run = night.Run("trackreview", {detections}, "key x\nkey x\n");
        EXPECT_FALSE(fs::exists(night.Station() + "ArchivedFiles"));
        if (ffFilesThere) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_NE(run.output.find("Processing event 2 of file " + tracks[1].ffName), std::string::npos)
                << run.output;
            EXPECT_TRUE(fs::is_directory(night.FFFolder() + "JPEGs"));
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(" ERROR: none of the FF files of " + detections), std::string::npos)
                << run.output;
            EXPECT_FALSE(fs::exists(night.FFFolder() + "JPEGs"));
        }
    }
}
