// Every capture program with the folder of its archive copies on a full disk (a small tmpfs in
// this test program's own mount namespace; skipped with exit code 77 where none can be mounted):
// the night is captured, detected and merged, the copies that did not fit are named in the
// capture log, and the program ends with the code of an incomplete archive, not with that of a
// normal night, so that the window programs report it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "capture/tests/capture_programs.h"
#include "common/station/capture_exit_codes.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;
using capture_programs_test::CapturePrograms;
using capture_programs_test::Words;

TEST(CaptureProgramsOntoAFullArchive, EndWithTheIncompleteArchiveCodeAndNameEveryCopyThatFailed) {
    for (const auto& program : CapturePrograms()) {
        SCOPED_TRACE(program.name);
        const auto station = program.station();
        ASSERT_TRUE(station->made) << station->problem;
        // Room for the subset, settings and merged files, none for an FF file (338 kB or more).
        test_support::SmallDisk disk(station->root / "ORVI" / program.archive, 256 * 1024);
        ASSERT_TRUE(disk.Mounted());
        // A meteor every half second, detected by the stand-in detector: CTRL-P twice ends the
        // night once a track is detected, so that its FF file is to be archived, or, for grab817,
        // once four FF files are written (it backs up one of each camera of their older half).
        const bool backup = program.archive == std::string("FFbackupFiles");
        Words words;
        words.duration = "1";
        const auto ready = [&](const std::string&) {
            if (backup) return capture_test::Files(station->Session("CapturedFiles"), "FF_").size() >= 4;
            for (const fs::path& subset : capture_test::Files(station->Session(program.archive), "FTPdetectinfo_8"))
                if (test_support::ReadAll(subset).find("\nFF_") != std::string::npos) return true;
            return false;
        };
        const test_support::ChildResult run = station->RunTyping(
            program.name, program.args(words, station->Base()),
            {{"ORVI_SKY_METEOR_INTERVAL_S", "0.5"},
             {"ORVI_SKY_FIRST_METEOR_S", "0.2"},
             {"ORVI_SKY_TRUTH_LOG", station->Base() + "truth.log"}},
            {{ready, "\x10\x10"}}, 240.0);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, common::station::kExitArchiveIncomplete) << run.output;
        EXPECT_NE(run.output.find(" ===> Capture failed: FF files or logs not archived (see the capture log) (exit code 80)"),
                  std::string::npos)
            << run.output;
        const fs::path captured = station->Session("CapturedFiles");
        ASSERT_FALSE(captured.empty());
        const std::string log = test_support::ReadAll(captured / "CaptureStats.log");
        const std::string failed = backup ? " not copied to the backup folder: " : " not archived: ";
        EXPECT_NE(log.find(".bin" + failed), std::string::npos) << log;
        EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
        EXPECT_NE(log.find(" files were not archived\r\n"), std::string::npos) << log;
    }
}

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
