// trackvet run again on a night already reviewed: the confirmed session folder then holds that
// run's decisions only, as the packaging takes them (the detection files, FF copies, sheets and
// notes at its top, the snapshots in JPEGs), and the earlier review is kept whole beside them.
#include <gtest/gtest.h>

#include <set>

#include "confirmation/trackvet/tests/night_fixture.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;
using nightfixture::Records;

namespace {

const char* const kConfirmedName = "FTPdetectinfo_0101_2026_12_14.txt";
const char* const kNotesName = "User_Notables_0101_2026_12_14.txt";

// Names in a folder (files only, no subfolders).
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

// Every file below the folder whose text holds `what` (the folder's own top level left out).
std::vector<fs::path> KeptBelow(const std::string& folder, const std::string& what) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().parent_path() == fs::path(folder).parent_path()) continue;
        if (ReadFile(entry.path().string()).find(what) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

struct ThreeTracks {
    Night night;
    std::vector<FTPMeteorRecord> tracks;
    std::vector<std::string> input;
    std::string detections;

    ThreeTracks() {
        double ra, dec;
        night.WriteCalendar(ra, dec);
        const std::string cal = night.WriteCal(101);
        for (int k = 0; k < 3; ++k) {
            tracks.push_back(night.PlainTrack(101, 10 * k, cal, 6));
            night.WriteFF(tracks.back().ffName, 101, {tracks.back()});
        }
        detections = night.WriteDetections(tracks);
        input = Records(ReadFile(detections));
    }

    std::string Snapshot(int k) const {
        const std::string& name = tracks[static_cast<size_t>(k)].ffName;
        return "SNAP_" + name.substr(0, name.rfind('.')) + "_Unk.jpg";
    }
};

}  // namespace

TEST(TrackvetReviewAgain, TheConfirmedFolderHoldsTheLastRunsDecisionsOnly) {
    const struct {
        const char* what;
        std::string secondScript;
        std::set<int> accepted;
    } cases[] = {
        {"all rejected the second time", "key x\nkey x\nkey x\nwait 100\n", {}},
        {"only the middle track accepted the second time", "key x\nkey ENTER\nkey x\nwait 100\n", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeTracks f;
        const std::string folder = f.night.Confirmed();
        // The first review accepts all three and writes a note; packaging made a sheet of them.
        const nightfixture::RunResult first = f.night.Run(
            "trackvet", {f.detections}, "key W\nanswer first review: a bright one\nkey ENTER\nkey ENTER\nkey ENTER\nwait 100\n");
        ASSERT_EQ(first.exitCode, 0) << first.output;
        ASSERT_EQ(Records(ReadFile(folder + kConfirmedName)).size(), 3u);
        nightfixture::WriteFile(folder + "Thumbnails01_2026_12_14_01_00_00.bmp", "sheet of the first review");
        const std::string firstConfirmed = ReadFile(folder + kConfirmedName);

        const nightfixture::RunResult second = f.night.Run("trackvet", {f.detections}, c.secondScript);
        ASSERT_EQ(second.exitCode, 0) << second.output;

        // What the packaging takes is the second review's alone.
        std::vector<std::string> wantAccepted, wantRejected;
        std::set<std::string> wantTop = {kConfirmedName, "FTPrejectinfo_0101_2026_12_14.txt", kNotesName,
                                         "RadiantAssoc.txt"};
        std::set<std::string> wantSnapshots;
        for (int k = 0; k < 3; ++k) {
            if (c.accepted.count(k)) {
                wantAccepted.push_back(f.input[static_cast<size_t>(k)]);
                wantTop.insert(f.tracks[static_cast<size_t>(k)].ffName);
                wantSnapshots.insert(f.Snapshot(k));
            } else {
                wantRejected.push_back(f.input[static_cast<size_t>(k)]);
            }
        }
        EXPECT_EQ(Records(ReadFile(folder + kConfirmedName)), wantAccepted);
        EXPECT_EQ(Records(ReadFile(folder + "FTPrejectinfo_0101_2026_12_14.txt")), wantRejected);
        EXPECT_EQ(FilesIn(folder), wantTop);
        EXPECT_EQ(FilesIn(folder + "JPEGs"), wantSnapshots);
        EXPECT_EQ(ReadFile(folder + kNotesName), "");
        const std::string assoc = ReadFile(folder + "RadiantAssoc.txt");
        char unknown[32];
        std::snprintf(unknown, sizeof unknown, "Unknown  %5zu\r\n", c.accepted.size());
        EXPECT_NE(assoc.find(unknown), std::string::npos) << assoc;

        // The first review is kept whole, below the folder: its note, records, copies, snapshots.
        const std::vector<fs::path> notes = KeptBelow(folder, "first review: a bright one");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].filename(), kNotesName);
        const fs::path earlier = notes[0].parent_path();
        EXPECT_NE(earlier.string() + "/", folder);
        EXPECT_EQ(ReadFile((earlier / kConfirmedName).string()), firstConfirmed);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(fs::exists(earlier / f.tracks[static_cast<size_t>(k)].ffName)) << k;
            EXPECT_TRUE(fs::exists(earlier / "JPEGs" / f.Snapshot(k))) << k;
        }
        EXPECT_TRUE(fs::exists(earlier / "Thumbnails01_2026_12_14_01_00_00.bmp"));
        EXPECT_NE(second.output.find(earlier.string()), std::string::npos) << second.output;
    }
}

TEST(TrackvetReviewAgain, EachEarlierReviewKeepsItsOwnPlace) {
    ThreeTracks f;
    const std::string folder = f.night.Confirmed();
    for (const char* note : {"note one", "note two", "note three"}) {
        const nightfixture::RunResult run =
            f.night.Run("trackvet", {f.detections}, std::string("key W\nanswer ") + note + "\nkey ENTER\nwait 100\n");
        ASSERT_EQ(run.exitCode, 97) << run.output;  // the script ends while the second track waits
    }
    EXPECT_EQ(ReadFile(folder + kNotesName), f.tracks[0].ffName + "  Unk  note three\r\n");
    for (const char* note : {"note one", "note two"}) {
        const std::vector<fs::path> kept = KeptBelow(folder, note);
        ASSERT_EQ(kept.size(), 1u) << note;
    }
    EXPECT_NE(KeptBelow(folder, "note one")[0].parent_path(), KeptBelow(folder, "note two")[0].parent_path());
}
