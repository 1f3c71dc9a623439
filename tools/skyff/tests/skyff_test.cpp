// skyff: one block of the simulated sky written as an FF file named for its camera and start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/ff/ff_file.h"
#include "tests/support/temp_folder.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace fs = std::filesystem;

namespace {

// Runs the built skyff binary in a child process with stdout sent to a file, so the exit code
// comes from the real program. The expected name carries the camera zero-padded to six digits and
// the start time. Without --pal the block is 640 x 480, with 256 frames per block.
TEST(SkyFF, CommandWritesOneBlockNamedForCameraAndTime) {
    test_support::TempFolder temp;
    const fs::path& folderPath = temp.Path();
    pid_t pid = fork();
    if (pid == 0) {
        std::string program = std::string(ORVI_BIN_DIR) + "/skyff";
        std::string out = (folderPath / "out.txt").string();
        freopen(out.c_str(), "w", stdout);
        std::string dir = folderPath.string();
        // _exit(127) after execl runs only when the exec fails, so the parent then sees 127
        // instead of 0.
        execl(program.c_str(), program.c_str(), dir.c_str(), "77", "20261214_030000", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::path ff = folderPath / "FF_000077_20261214_030000_000_0000000.bin";
    ASSERT_TRUE(fs::exists(ff));
    // The state is reset before the read and cleaned up after the checks.
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead(ff.string().c_str(), &state), 0);
    EXPECT_EQ(state.rows, 480);
    EXPECT_EQ(state.cols, 640);
    EXPECT_EQ(state.framesPerBlock, 256);
    MTPcompression_UChar_MemCleanup(&state);
    // Wrong arguments: code 2.
    pid = fork();
    if (pid == 0) {
        std::string program = std::string(ORVI_BIN_DIR) + "/skyff";
        freopen("/dev/null", "w", stderr);
        execl(program.c_str(), program.c_str(), "/tmp", "77", "2026-12-14", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
