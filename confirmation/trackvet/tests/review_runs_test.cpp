// trackvet on a fixture night, run as a process, offscreen, scripted: what each sequence of keys
// writes into the confirmed session folder.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>

#include "confirmation/trackvet/tests/night_fixture.h"
#include "platform/kit/image.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;
using nightfixture::Records;

namespace {

// The fixture's seven tracks:
//   0 a shower track (12 segments)            FF at 0 s, CAL present
//   1 a plain track in the same FF (6)        FF at 0 s
//   2 three segments: rejected by the gate    FF at 10 s
//   3 eight segments, its CAL file missing    FF at 20 s
//   4 one segment: rejected by the gate       FF at 30 s
//   5 six segments, its FF file missing       FF at 40 s: undecided
//   6 five segments                           FF at 50 s
struct Fixture {
    Night night;
    std::vector<FTPMeteorRecord> tracks;
    std::vector<std::string> inputRecords;
    std::string detections;
    std::string calName;

    Fixture() {
        double ra = 0, dec = 0;
        night.WriteCalendar(ra, dec);
        calName = night.WriteCal(101);
        tracks.push_back(night.ShowerTrack(101, 0, calName, ra, dec));
        tracks.push_back(night.PlainTrack(101, 0, calName, 6, 40.0, 400.0, 200.0));
        tracks.push_back(night.PlainTrack(101, 10, calName, 3));
        tracks.push_back(night.PlainTrack(101, 20, "CAL_000101_20261214_missing.txt", 8));
        tracks.push_back(night.PlainTrack(101, 30, calName, 1));
        tracks.push_back(night.PlainTrack(101, 40, calName, 6));
        tracks.push_back(night.PlainTrack(101, 50, calName, 5));
        night.WriteFF(nightfixture::FFName(101, 0), 101, {tracks[0], tracks[1]});
        for (int k : {2, 3, 4, 6}) night.WriteFF(tracks[k].ffName, 101, {tracks[k]});
        detections = night.WriteDetections(tracks);
        inputRecords = Records(ReadFile(detections));
    }

    std::string ConfirmedPath() const {
        return night.Confirmed() + "FTPdetectinfo_0101_2026_12_14.txt";
    }
    std::string RejectedPath() const {
        return night.Confirmed() + "FTPrejectinfo_0101_2026_12_14.txt";
    }
    std::string NotesPath() const {
        return night.Confirmed() + "User_Notables_0101_2026_12_14.txt";
    }
};

std::string Keys(const std::vector<std::string>& keys) {
    std::string script;
    for (const std::string& k : keys) script += k + "\n";
    return script;
}

}  // namespace

struct ReviewCase {
    const char* what;
    std::vector<std::string> script;
    std::set<int> accepted, rejected;
};

const ReviewCase kReviewCases[] = {
        {"all ENTER", {"key ENTER", "key ENTER", "key ENTER", "key ENTER"}, {0, 1, 3, 6}, {2, 4}},
        {"alternating", {"key ENTER", "key x", "key ENTER", "key X"}, {0, 3}, {1, 2, 4, 6}},
        {"f rejects the sibling in the same FF file", {"key f", "key ENTER", "key ENTER"}, {3, 6},
         {0, 1, 2, 4}},
        {"+ as f", {"key +", "key ENTER", "key ENTER"}, {3, 6}, {0, 1, 2, 4}},
        {"h skips 100 tracks", {"key h"}, {}, {0}},
        {"BACKSPACE then a gate-rejected track accepted",
         {"key ENTER", "key ENTER", "key BACKSPACE", "key ENTER", "key ENTER", "key ENTER",
          "key ENTER"},
         {0, 1, 2, 3, 6},
         {4}},
        {"BACKSPACE past the oldest track stays on it",
         {"key BACKSPACE", "key BACKSPACE", "key ENTER", "key ENTER", "key ENTER", "key ENTER"},
         {0, 1, 3, 6},
         {2, 4}},
        {"0 rejects", {"key 0", "key ENTER", "key ENTER", "key ENTER"}, {1, 3, 6}, {0, 2, 4}},
        {"1 shows a one-segment track",
         {"key 1", "key ENTER", "key ENTER", "key ENTER", "key ENTER", "key ENTER", "key ENTER"},
         {0, 1, 2, 3, 4, 6},
         {}},
        {"settings keys keep the track", {"key L", "key S", "key B", "key ^B", "key N", "key ^N",
                                          "key l", "key ENTER", "key ENTER", "key ENTER", "key ENTER"},
         {0, 1, 3, 6},
         {2, 4}},
};

class TrackvetReview : public testing::TestWithParam<int> {};

TEST_P(TrackvetReview, WritesEachDecidedTrackOnceInInputOrder) {
    {
        const ReviewCase& c = kReviewCases[GetParam()];
        SCOPED_TRACE(c.what);
        Fixture f;
        const nightfixture::RunResult run =
            f.night.Run("trackvet", {f.detections}, Keys(c.script) + "wait 100\n");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string confirmed = ReadFile(f.ConfirmedPath());
        const std::string rejected = ReadFile(f.RejectedPath());
        std::vector<std::string> wantAccepted, wantRejected;
        for (int k = 0; k < 7; ++k) {
            if (c.accepted.count(k)) wantAccepted.push_back(f.inputRecords[k]);
            if (c.rejected.count(k)) wantRejected.push_back(f.inputRecords[k]);
        }
        EXPECT_EQ(Records(confirmed), wantAccepted);
        EXPECT_EQ(Records(rejected), wantRejected);
        char count[64];
        std::snprintf(count, sizeof count, "Meteor Count = %06zu", wantAccepted.size());
        EXPECT_EQ(nightfixture::CountLine(confirmed), count);
        std::snprintf(count, sizeof count, "Meteor Count = %06zu", wantRejected.size());
        EXPECT_EQ(nightfixture::CountLine(rejected), count);
        // Header: the confirmed folder as FF folder, the input's CAL folder.
        EXPECT_NE(confirmed.find("FF  folder = " + f.night.Confirmed()), std::string::npos);
        EXPECT_NE(confirmed.find("CAL folder = " + f.night.CALFolder()), std::string::npos);
        // The whole file byte for byte but the line of the processing date (line 3).
        const std::string rule53(53, '-');
        std::string header;
        char countLine[32];
        std::snprintf(countLine, sizeof countLine, "Meteor Count = %06zu\r\n", wantAccepted.size());
        header += countLine + rule53 + "\r\n";
        const size_t line3 = confirmed.find("\r\n", confirmed.find("\r\n") + 2) + 2;
        const size_t line4 = confirmed.find("\r\n", line3) + 2;
        EXPECT_EQ(confirmed.substr(line3, 23), "Processed with FTP 2.3 ");
        header += confirmed.substr(line3, line4 - line3);
        header += rule53 + "\r\nFF  folder = " + f.night.Confirmed() + "\r\nCAL folder = " +
                  f.night.CALFolder() + "\r\n" + rule53 +
                  "\r\nFF  file processed\r\nCAL file processed\r\n"
                  "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi\r\n"
                  "Per segment:  Frame# Col Row RA Dec Azim Elev Inten\r\n";
        std::string whole = header;
        for (const std::string& r : wantAccepted) whole += r;
        EXPECT_EQ(confirmed, whole);
        // Snapshots by shower code: the shower track's ZEN, the others (the one without CAL
        // file too) Unk; the track without CAL file has peak magnitude 9.9 and "spo".
        for (int a : c.accepted) {
            std::string name = f.tracks[a].ffName;
            name = "SNAP_" + name.substr(0, name.rfind('.')) + (a == 0 ? "_ZEN.jpg" : "_Unk.jpg");
            EXPECT_TRUE(fs::exists(f.night.Confirmed() + "JPEGs/" + name)) << name;
        }
        // One FF copy and one snapshot per accepted track's FF file.
        for (int k = 0; k < 7; ++k) {
            const std::string name = f.tracks[k].ffName;
            std::set<std::string> acceptedFFs;
            for (int a : c.accepted) acceptedFFs.insert(f.tracks[a].ffName);
            EXPECT_EQ(fs::exists(f.night.Confirmed() + name), acceptedFFs.count(name) == 1) << name;
        }
        // RadiantAssoc.txt: one row per accepted track, the shower track as ZEN.
        const std::string assoc = ReadFile(f.night.Confirmed() + "RadiantAssoc.txt");
        EXPECT_EQ(assoc.rfind(f.night.Confirmed() + "\r\n" + std::string(90, '-') + "\r\n", 0), 0u);
        size_t dated = 0;
        for (size_t at = assoc.find("/2026  "); at != std::string::npos; at = assoc.find("/2026  ", at + 1))
            ++dated;
        EXPECT_EQ(dated, c.accepted.size()) << assoc;
        EXPECT_EQ(assoc.find("  ZEN  101  ") != std::string::npos, c.accepted.count(0) == 1) << assoc;
        EXPECT_EQ(assoc.find("03:30:20.800  spo  101  +9.9\r\n") != std::string::npos,
                  c.accepted.count(3) == 1)
            << assoc;
        char unknown[32];
        std::snprintf(unknown, sizeof unknown, "Unknown  %5zu\r\n",
                      c.accepted.size() - c.accepted.count(0));
        EXPECT_NE(assoc.find(unknown), std::string::npos) << assoc;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TrackvetReview,
                         testing::Range(0, static_cast<int>(std::size(kReviewCases))),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name;
                             for (const char* p = kReviewCases[info.param].what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });


// A CAL file holding a value no camera has (a centre column of -1e300, a plate of 0, a date of
// 13/45, ...) counts as none, as a nan does: trackvet says what is wrong with it, file and line,
// and the track takes magnitude 9.9 and no shower, instead of a magnitude and sky of nonsense.
TEST(TrackvetDamagedCal, ValuesOutOfTheirRangeAreSaidAndTheTrackHasNoSky) {
    Night night;
    double ra = 0, dec = 0;
    night.WriteCalendar(ra, dec);
    const std::vector<std::string> names = night.WriteDamagedCals(101);
    std::vector<FTPMeteorRecord> tracks;
    for (size_t k = 0; k < names.size(); ++k)
        tracks.push_back(night.ShowerTrack(101, 0, names[k], ra, dec, 6, 2.0 + 4.0 * static_cast<double>(k)));
    night.WriteFF(nightfixture::FFName(101, 0), 101, tracks);
    const std::string detections = night.WriteDetections(tracks);
    std::string script;
    for (size_t k = 0; k < names.size(); ++k) script += "key ENTER\n";
    const nightfixture::RunResult run = night.Run("trackvet", {detections}, script + "wait 100\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(station_maker::DamagedCalFilesNotSaid(run.output, night.CALFolder(), names,
                                                    station_maker::OutOfRangeCalDamages()),
              std::vector<std::string>{})
        << run.output;
    const std::string assoc = ReadFile(night.Confirmed() + "RadiantAssoc.txt");
    EXPECT_EQ(test_support::CountOf(assoc, "  spo  101  +9.9\r\n"), static_cast<int>(names.size())) << assoc;
}
