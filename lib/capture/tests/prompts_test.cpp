#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/capture/exit_codes.h"
#include "lib/capture/prompts.h"

TEST(Prompts, AnswersComeFromAPipeAndAMissingOneEndsTheProgramAtOnce) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char answers[] = "2\r\n-12.5\nbase/folder and more\nabc\n";
    ASSERT_EQ(write(p[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
    EXPECT_EQ(capture::PromptInt(" Enter the number of detection processes: ", 0, p[0]), 2);
    EXPECT_DOUBLE_EQ(capture::PromptDouble(" Enter the duration: ", 0, p[0]), -12.5);
    EXPECT_EQ(capture::PromptWord(" Enter the ORVI directory location: ", 0, p[0]), "base/folder");
    EXPECT_EQ(capture::PromptInt(" Enter the 1st camera number: ", 0, p[0]), 0);  // not a number reads as 0
    EXPECT_EXIT(capture::PromptInt(" Enter the 2nd camera number: ", 0, p[0]),
                testing::ExitedWithCode(capture::kExitNoConsoleAnswer), "");
    close(p[0]);
    close(p[1]);
    EXPECT_STRNE(capture::ExitCodeText(capture::kExitDiskFull), "");
}

// Arguments given are taken in order; from the first missing one on, each is asked for.
TEST(Prompts, AnArgumentReaderAsksOnlyForWhatTheCommandLineLacks) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char answers[] = "-0.5\nstation/base extra\n";
    ASSERT_EQ(write(p[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
    capture::ArgumentReader read({"1", "x3"}, 0, p[0]);
    EXPECT_EQ(read.Int(" archive: "), 1);
    capture::NightArguments night;
    read.Night(&night);
    EXPECT_EQ(night.processes, 0);  // a word that is not a number reads as 0, as answered ones do
    EXPECT_DOUBLE_EQ(night.duration, -0.5);
    EXPECT_EQ(night.baseFolder, "station/base");
    EXPECT_EXIT(read.Int(" one too many: "), testing::ExitedWithCode(capture::kExitNoConsoleAnswer), "");
    close(p[0]);
    close(p[1]);
}

// "nan" and "inf" are no duration nor elevation (atof would take them): given or answered, they
// read as any other word that is not a number, 0.
TEST(Prompts, NanAndInfinityReadAsWordsThatAreNotNumbers) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char answers[] = "-inf\n";
    ASSERT_EQ(write(p[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
    capture::ArgumentReader read({"nan", "INF"}, 0, p[0]);
    EXPECT_EQ(read.Double(" first: "), 0.0);
    EXPECT_EQ(read.Double(" second: "), 0.0);
    EXPECT_EQ(read.Double(" asked: "), 0.0);
    close(p[0]);
    close(p[1]);
}
