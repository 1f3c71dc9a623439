/*
 * Drives the GUI's ApplyCalDetectInfo against a station folder built for each test, then checks
 * the detection file it leaves and the log lines it writes. RealApply runs the real platesky with
 * a Cal folder that holds a CAL file for camera 1001 only. Tracks of 1001 gain sky positions,
 * while any track of 1002 ends the run with exit code 1. ApplySwap hands platesky and spotterbatch
 * to the recorder through Program, so each case picks the exit code and a file action. Every case
 * points CapturedSession at the session's captured folder before calling the applier.
 */
#include <filesystem>

#include "calibration/platesky/tests/platesky_fixture.h"
#include "pipeline_fixture.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

const char kSession[] = "2019_04_22_22_01_12";

// The real applier on a real night: the station's Cal folder holds a CAL file of camera 1001
// (none of 1002), the archive a detection file written by the library.
class RealApply : public PipelineTest {
protected:
    // Makes one FF file so the session exists, site entries for 1001 and 1002 but a CAL file of
    // 1001 only, and an empty archive folder for Detections to write into; calName_ keeps the name
    // WriteCal returns, which every applied track must carry.
    RealApply() {
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        calFolder_ = station_.Path() + "/Cal/";
        fs::create_directories(calFolder_);
        platesky_test::WriteSites(calFolder_, {1001, 1002}, 45.0, 75.0);
        calName_ = platesky_test::WriteCal(calFolder_, *platesky_test::Plate(1001, {2019, 4, 22, 21, 0, 0, 0}, 1, 25.0));
        fs::create_directories(station_.Folder() / "ArchivedFiles" / kSession);
    }
    std::string Path() const {
        return station_.Path() + "/ArchivedFiles/" + kSession + "/FTPdetectinfo_0001_2019_04_22_22_01_12.txt";
    }
    // One track of each camera, two points each.
    void Detections(const std::vector<int>& cameras) {
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
        std::vector<const FTPMeteorRecord*> pointers;
        // Tracks are a minute apart from 22:10, numbered from the vector's size before each push:
        // {1001, 1002, 1001} gives 22:10 track 1, 22:11 track 2, 22:12 track 3; tracks owns them
        // and must outlive the write.
        int minute = 10;
        for (int camera : cameras) {
            tracks.push_back(platesky_test::Track(camera, {2019, 4, 22, 22, minute++, 0, 0},
                                                  static_cast<int>(tracks.size()) + 1));
            platesky_test::AddPoint(*tracks.back(), 12.0, 320.0, 240.0);
            platesky_test::AddPoint(*tracks.back(), 14.0, 324.5, 238.25);
            pointers.push_back(tracks.back().get());
        }
        platesky_test::WriteDetections(Path(), station_.Path() + "/CapturedFiles/" + kSession + "/", calFolder_,
                                       pointers);
    }
    int Apply() {
        // Press returns an int each case expects to be 0 even when platesky fails, so the
        // applier's outcome is read from the file and the log instead.
        return Press([&](OrviGui& gui) {
            gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + kSession;
            gui.ApplyCalDetectInfo();
        });
    }
    std::string calFolder_, calName_;
};

TEST_F(RealApply, TheDetectionFileKeepsItsNameAndGainsTheSkyPositions) {
    Detections({1001, 1001});
    ASSERT_EQ(Apply(), 0);
    // The applier's output name is Path with ".txt" cut off and "C.txt" added: ..._22_01_12.txt
    // becomes ..._22_01_12C.txt; a good run renames it over Path, so it must be gone.
    const std::string copy = Path().substr(0, Path().size() - 4) + "C.txt";
    EXPECT_FALSE(fs::exists(copy));
    const auto tracks = platesky_test::ReadTracks(Path());
    ASSERT_EQ(tracks.size(), 2u) << ReadFile(Path());
    for (const auto& track : tracks) {
        EXPECT_EQ(track->calName, calName_);
        EXPECT_NE(track->ra[0], 0.0);
        EXPECT_NE(track->dec[1], 0.0);
    }
    ExpectInOrder({"Starting platesky.exe", "ParamString : " + Path(), "platesky exitcode : 0", "Renaming FTPDetectInfo",
                   copy + " renamed to " + Path()});
}

// A camera without a CAL file stops the applier with exit code 1: every track stays as it was.
TEST_F(RealApply, ACameraWithoutCalFileKeepsEveryTrack) {
    // The 1002 track sits between two 1001 tracks; the file, read before Apply, must come back
    // byte for byte.
    Detections({1001, 1002, 1001});
    const std::string before = ReadFile(Path());
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_FALSE(fs::exists(Path().substr(0, Path().size() - 4) + "C.txt"));
    ExpectInOrder({"Starting platesky.exe", "platesky exitcode : 1"});
    EXPECT_EQ(Log().find("Renaming FTPDetectInfo"), std::string::npos) << Log();
}

// The recorder stands in where the cases need an applier that misbehaves.

class ApplySwap : public PipelineTest {
protected:
    // The night's detection file as the applier finds it.
    static constexpr const char* kOriginal = "Meteor Count = 000001\r\noriginal\r\n";
    ApplySwap() {
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        station_.Write(File(), kOriginal);
        Program("spotterbatch");
    }
    static std::string Relative() { return std::string("ArchivedFiles/") + kSession + "/FTPdetectinfo_0001_2019_04_22_22_01_12.txt"; }
    std::string File() const { return Relative(); }
    std::string Path() const { return station_.Path() + "/" + Relative(); }
    std::string Copy() const { return station_.Path() + "/ArchivedFiles/" + kSession + "/FTPdetectinfo_0001_2019_04_22_22_01_12C.txt"; }
    int Apply() {
        return Press([&](OrviGui& gui) {
            gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + kSession;
            gui.ApplyCalDetectInfo();
        });
    }
};

TEST_F(ApplySwap, ExitZeroWithoutACopyLeavesTheFile) {
    Program("platesky", 0);
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), kOriginal);
    EXPECT_EQ(Log().find("Renaming FTPDetectInfo"), std::string::npos);
}

TEST_F(ApplySwap, APartialCopyAfterExitOneIsRemovedAndTheTracksKept) {
    Program("platesky", 1, "write\t" + Copy() + "\tpartial");
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), kOriginal);
    EXPECT_FALSE(fs::exists(Copy()));
    ExpectInOrder({"platesky exitcode : 1", Copy() + " removed : platesky ended with exit code 1"});
}

// A rename that fails (here a folder stands in the copy's name, which no rename may put over
// a file, whoever runs the test) leaves the file as it was.
TEST_F(ApplySwap, ARenameThatFailsKeepsTheFileAndLogsTheError) {
    // A folder under the copy's name leaves the rename nothing it may replace; the log must show
    // the attempt and then an error line for the copy.
    Program("platesky", 0, "mkdir\t" + Copy() + "/x");
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), kOriginal);
    ExpectInOrder({"Renaming FTPDetectInfo", Copy() + " error : "});
}

TEST_F(ApplySwap, NoDetectionFileStartsNoApplier) {
    // With no detection file the GUI asks whether to reprocess; "answer Yes" makes it run
    // spotterbatch once with 1, 8 and the captured folder, and platesky is never started.
    fs::remove(Path());
    Program("platesky", 0);
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + kSession;
                      gui.ApplyCalDetectInfo();
                  },
                  "answer Yes\n"),
              0);
    EXPECT_EQ(Starts("spotterbatch").size(), 1u);
    EXPECT_EQ(Starts("spotterbatch")[0],
              (std::vector<std::string>{"1", "8", station_.Path() + "/CapturedFiles/" + kSession}));
    EXPECT_TRUE(Starts("platesky").empty());
    ExpectInOrder({"No FTPdetectInfo found \r\nReprocess?", "Reprocessing ArchivedSession : ",
                   "spotterbatch exitcode : 0", "spotterbatch exitcode : 0 Normal completion",
                   "platesky.exe not started"});
}

}  // namespace
}  // namespace orvigui::testing
