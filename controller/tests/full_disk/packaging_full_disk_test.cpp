// Packaging onto a file system that fills up: SubmissionFiles is a small tmpfs of 4 MB, mounted
// in the test program's own mount namespace (skipped, exit code 77, where none can be mounted).
// The files copied into FTP/ fit; one of the session's folders does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "controller/tests/pipeline_fixture.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

const char kSession[] = "2019_04_22_22_01_12";
const char kSubmission[] = "2019_04_22_001001_22_01_12";
const char kDetect[] = "FTPdetectinfo_0001_2019_04_22_22_01_12.txt";

// Bytes that no file system compresses, so that their size is what they take.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 4711;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

// Every entry below the folder with its size (0 for a folder).
std::map<std::string, uintmax_t> Contents(const fs::path& folder) {
    std::map<std::string, uintmax_t> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        contents[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return contents;
}

// Where the night's big files lie: the captured FF files (the first folder to move), or the
// archived ones (the captured folder moves, then the archive does not fit and it comes back).
class PackagingFullDisk : public PipelineTest, public ::testing::WithParamInterface<const char*> {
protected:
    PackagingFullDisk() {
        const std::string s = kSession;
        const std::string big = GetParam();
        for (int i = 0; i < 6; ++i) {
            const std::string ff = "FF_001001_20190422_22" + std::to_string(10 + i) + "00_000_000" + std::to_string(1000 + i) + ".bin";
            station_.Write(big + "/" + s + "/" + ff, Noise(1024 * 1024));
        }
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        station_.FF(kSession, "001001", "20190422_235900_000_0000256");
        station_.Write("CapturedFiles/" + s + "/ValidationLog.txt", "ok");
        station_.Write("CapturedFiles/" + s + "/AutoCalUpdate.log", "ok");
        station_.Write("ArchivedFiles/" + s + "/" + kDetect, "Meteor Count = 000001\r\nCAL_001001_20190422_230000_000.txt\r\n");
        station_.Write("ArchivedFiles/" + s + "/CameraTimeOffsets.txt", "offsets");
        station_.Write("Cal/CAL_001001_20190422_230000_000.txt", "cal");
        station_.Write("OrviGUI.ini", "cameralist=001001\r\nftpsite=127.0.0.1:9\r\nftpuser=station\r\nftpdir=\r\n");
        Set("ORVI_FTP_PASSWORD", "full-disk");
        for (const char* program : {"binaudit", "ffsheet", "platesky", "platerefit"}) Program(program);
        const std::string confirmed = station_.Path() + "/ConfirmedFiles/" + s;
        Program("trackvet", 0,
                "mkdir\t" + confirmed + "/JPEGs\nwrite\t" + confirmed + "/" + kDetect +
                    "\tMeteor Count = 000001\\nCAL_001001_20190422_230000_000.txt\\n\nwrite\t" + confirmed +
                    "/JPEGs/a.jpg\tjpeg");
    }

    test_support::SmallDisk disk_{station_.Folder() / "SubmissionFiles", 4 * 1024 * 1024};
};

TEST_P(PackagingFullDisk, AFolderThatDoesNotFitStopsThePackagingAndNothingIsSent) {
    ASSERT_TRUE(disk_.Mounted());
    const std::string station = station_.Path() + "/";
    const std::map<std::string, uintmax_t> captured = Contents(station + "CapturedFiles");
    const std::map<std::string, uintmax_t> archived = Contents(station + "ArchivedFiles");

    ASSERT_EQ(Press([](OrviGui& gui) { gui.FullAutoClick(); }, "answer clouds later\nanswer OK\n"), 0);

    // The session is where it was, whole; the review with it.
    EXPECT_EQ(Contents(station + "CapturedFiles"), captured);
    EXPECT_EQ(Contents(station + "ArchivedFiles"), archived);
    EXPECT_TRUE(fs::exists(station + "ConfirmedFiles/" + kSession + "/JPEGs/a.jpg"));
    // Nothing half-made is left in the submission: its log only, no FTP folder, no partial copy.
    const std::string submission = station + "SubmissionFiles/" + kSubmission;
    for (const auto& [name, size] : Contents(submission)) EXPECT_EQ(name.rfind("Logs", 0), 0u) << name;
    EXPECT_EQ(Contents(station + "SubmissionFiles").count(kSubmission), 1u);
    // Nothing zipped or sent.
    EXPECT_FALSE(fs::exists(station + "Submitted"));
    const std::string log = ReadFile(submission + "/Logs/OrviGUI_" + kSubmission + ".log");
    const std::string big = GetParam();
    EXPECT_NE(log.find(big + " move to Submission : " + station + big + "/" + kSession + " :  failed : "), std::string::npos)
        << log;
    if (big == "ArchivedFiles") {
        EXPECT_NE(log.find("CapturedFiles moved back : " + station + "CapturedFiles/" + kSession), std::string::npos) << log;
    }
    const std::string stopped = std::string("Packaging of ") + kSession + " stopped: " + big + " could not be moved into ";
    EXPECT_NE(log.find("Message box (Error) : " + stopped), std::string::npos) << log;
    EXPECT_EQ(log.find("-------------------FTPClick--------------"), std::string::npos) << log;
    EXPECT_EQ(gui_->Form().Text("ProgramStatus").rfind(std::string("Packaging stopped : ") + kSession + " : " + big, 0), 0u)
        << gui_->Form().Text("ProgramStatus");
}

INSTANTIATE_TEST_SUITE_P(BigFolder, PackagingFullDisk, ::testing::Values("CapturedFiles", "ArchivedFiles"));

}  // namespace
}  // namespace orvigui::testing

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
