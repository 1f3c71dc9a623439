// The submission's zip onto a full file system: Submitted/ lies on a small tmpfs mounted for
// the test in a mount namespace of its own. Where no namespace or mount can be made the test
// is skipped (exit code 77).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "scheduler/tests/submission/submission_station.h"

namespace submission_test {
namespace {

std::string g_smallDisk;  // the tmpfs, mounted by main

TEST(SubmissionFullDisk, AZipThatCannotBeWrittenIsRemovedAndNothingIsUploaded) {
    SubmissionStation s;
    // A CAL file larger than the whole small file system, that does not compress.
    std::string bytes(300000, '\0');
    uint32_t state = 4711;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    SubmissionStation::Write(s.station + "Cal/" + kCalFile, bytes);
    fs::create_directory_symlink(g_smallDisk, s.station + "Submitted");
    // The upload is asked for; a server that is never reached.
    s.Ini("ftpsite=127.0.0.1:9\r\nftpuser=station\r\nftpdir=a\r\nftpupload=true\r\n");

    s.duskwatch->MoveToSubmission();

    EXPECT_TRUE(SubmissionStation::Names(g_smallDisk).empty()) << "no partial zip is left";
    EXPECT_EQ(SubmissionStation::Read(s.submission + "/FTP/" + kCalFile), bytes);
    EXPECT_TRUE(fs::exists(s.submission + "/FTP/FTPdetectinfo_2024_12_10_22_00_00.txt"));
    EXPECT_TRUE(fs::exists(s.submission + "/CapturedFiles/" + kSession + "/FF_000101_20241210_220000_000_0000000.bin"));
    const std::string log = s.Log();
    EXPECT_TRUE(InOrder(log, {"Zip.fileName : ", "Zip failed : ", "Str_Line : ftpupload=true",
                              "Nothing uploaded: the zip could not be written; " + s.submission + " keeps everything",
                              "--------------- ArchiveZipClick -----------------"}));
    EXPECT_EQ(log.find("File on FTP"), std::string::npos);
    EXPECT_EQ(log.find("FTP Upload Error"), std::string::npos);
}

// A mount namespace (with a user namespace when needed) and a 64 KiB tmpfs in it.
bool MountSmallDisk(const std::string& at) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("orvi_small_disk", at.c_str(), "tmpfs", 0, "size=64k") == 0;
}

}  // namespace
}  // namespace submission_test

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("orvi_small_disk_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    submission_test::g_smallDisk = folder.string();
    int code = 77;
    if (submission_test::MountSmallDisk(folder.string())) {
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
        ::umount(folder.c_str());
    } else {
        std::printf("skipped: no tmpfs can be mounted here\n");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return code;
}
