#include <filesystem>

#include "pipeline_fixture.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

const char kSession[] = "2019_04_22_22_01_12";

class ApplySwap : public PipelineTest {
protected:
    ApplySwap() {
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        station_.Write(File(), "original");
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

TEST_F(ApplySwap, ExitZeroWithACopyReplacesTheFileByOneRename) {
    Program("platesky", 0, "write\t" + Copy() + "\tcalibrated");
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), "calibrated");
    EXPECT_FALSE(fs::exists(Copy()));
    ExpectInOrder({"-------procedure ApplyCalDetectInfo-----------", "Starting platesky.exe", "ParamString : " + Path(),
                   "platesky exitcode : 0", "Renaming FTPDetectInfo", Copy() + " renamed to " + Path()});
}

TEST_F(ApplySwap, ExitZeroWithoutACopyLeavesTheFile) {
    Program("platesky", 0);
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), "original");
    EXPECT_EQ(Log().find("Renaming FTPDetectInfo"), std::string::npos);
}

TEST_F(ApplySwap, APartialCopyAfterExitOneIsRemovedAndTheTracksKept) {
    Program("platesky", 1, "write\t" + Copy() + "\tpartial");
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), "original");
    EXPECT_FALSE(fs::exists(Copy()));
    ExpectInOrder({"platesky exitcode : 1", Copy() + " removed : platesky ended with exit code 1"});
}

// A rename that fails (here a folder stands in the copy's name, which no rename may put over
// a file, whoever runs the test) leaves the file as it was.
TEST_F(ApplySwap, ARenameThatFailsKeepsTheFileAndLogsTheError) {
    Program("platesky", 0, "mkdir\t" + Copy() + "/x");
    ASSERT_EQ(Apply(), 0);
    EXPECT_EQ(ReadFile(Path()), "original");
    ExpectInOrder({"Renaming FTPDetectInfo", Copy() + " error : "});
}

TEST_F(ApplySwap, NoDetectionFileStartsNoApplier) {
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
