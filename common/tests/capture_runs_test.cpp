// The capture runs of a session folder: the runs file, which of them still capture, and how a
// finished run's log says it ended.
#include "common/station/capture_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_locks.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::station::CaptureLogExitCode;
using common::station::CaptureRun;

// Each non-blank line of the runs file names a log, followed by any camera numbers. CRLF and LF
// lines mix freely, and the blank line is skipped, which leaves three runs. A run is listed even
// when its log is missing, like the 000401 one. A run is live only while its log is held.
TEST(CaptureRuns, TheRunsFileListsEachRunsLogAndCamerasAndOnlyRunsHoldingTheirLogAreLive) {
    const test_support::TempFolder temp("capture_runs");
    const std::string folder = temp.Path().string() + "/";
    // With no runs file, the list is empty.
    EXPECT_TRUE(common::station::ReadCaptureRuns(folder).empty());
    test_support::WriteAll(folder + "CaptureRuns.txt",
                           "CaptureStats.log 101 102\r\n\r\nCaptureStats_000301.log 301\nCaptureStats_000401.log\r\n");
    test_support::WriteAll(folder + "CaptureStats.log", "ended\r\n");
    test_support::WriteAll(folder + "CaptureStats_000301.log", "running\r\n");
    const std::vector<CaptureRun> runs = common::station::ReadCaptureRuns(folder);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].log, "CaptureStats.log");
    EXPECT_EQ(runs[0].cameras, (std::vector<int>{101, 102}));
    EXPECT_EQ(runs[1].cameras, (std::vector<int>{301}));
    EXPECT_TRUE(runs[2].cameras.empty());
    // Logs that merely exist are not live, because nothing holds them.
    EXPECT_TRUE(common::station::LiveCaptureRuns(folder).empty());

    // The run of 301 holds its log as a capture does while it runs.
    std::FILE* running = std::fopen((folder + "CaptureStats_000301.log").c_str(), "rb");
    // Marks the open descriptor as a running capture would. Closing the file releases the mark, as
    // the last check shows.
    ASSERT_TRUE(running != nullptr && os::MarkInUse(fileno(running)));
    const std::vector<CaptureRun> live = common::station::LiveCaptureRuns(folder);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].log, "CaptureStats_000301.log");
    std::fclose(running);
    EXPECT_TRUE(common::station::LiveCaptureRuns(folder).empty());
}

namespace {

struct EndCase {
    const char* name;
    // The empty string stands for no log file: the test writes nothing in that case.
    const char* log;  // "" : no log file
    // std::nullopt when the log does not show a run that finished.
    std::optional<int> code;
};

// gtest calls this to print a parameter in failure messages, so cases appear by name rather than
// as raw bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class CaptureLogEnd : public testing::TestWithParam<EndCase> {};

TEST_P(CaptureLogEnd, TellsTheExitCodeOfARunThatFinished) {
    const EndCase& c = GetParam();
    const test_support::TempFolder temp("capture_log_end");
    const std::string path = temp.Path().string() + "/CaptureStats.log";
    // An empty text leaves the file absent, not empty. The empty_log case writes a lone line
    // ending instead.
    if (*c.log != '\0') test_support::WriteAll(path, c.log);
    EXPECT_EQ(CaptureLogExitCode(path), c.code);
}

// A closing "Done with Processing" gives 0, unless an "ended early ... (exit code N)" line gives
// N. Exit codes on detector lines do not count. Without the closing line there is no exit code.
// The lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureLogEnd,
    testing::Values(
        EndCase{"normal_end", " Planned duration = 0.1 hr \r\n\r\n Done with Processing \r\n", 0},
        EndCase{"normal_end_lf", " Files generated = 8\n\n Done with Processing \n", 0},
        EndCase{"early_end",
                " ===> Capture ended early: disk full (exit code 72)\r\n\r\n Done with Processing \r\n", 72},
        EndCase{"detector_codes_are_no_exit_code",
                "2027-06-21 04:44:01.000 ===> Detection of FF_000101.bin failed with exit code 7\r\n"
                "   failed     FF_000101.bin (exit code 7)\r\n\r\n Done with Processing \r\n",
                0},
        EndCase{"killed_mid_capture", " Planned duration = 0.1 hr \r\n Detection done FF_000101.bin\r\n",
                std::nullopt},
        EndCase{"fatal_end", " Cannot open file x for reading \r\n Thus could not merge detectinfo files \r\n",
                std::nullopt},
        EndCase{"empty_log", "\r\n", std::nullopt},
        EndCase{"no_log", "", std::nullopt}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });
