#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/capture/exit_codes.h"
#include "lib/capture/argument_reader.h"

// With no command line every value is asked for: the answers come from a pipe, and a missing
// one ends the program at once.
TEST(ArgumentReader, AnswersComeFromAPipeAndAMissingOneEndsTheProgramAtOnce) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char answers[] = "2\r\n-12.5\nbase/folder and more\nabc\n";
    ASSERT_EQ(write(p[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
    capture::ArgumentReader read({}, 0, p[0]);
    EXPECT_EQ(read.Int(" Enter the number of detection processes: "), 2);
    EXPECT_DOUBLE_EQ(read.Double(" Enter the duration: "), -12.5);
    EXPECT_EQ(read.Word(" Enter the ORVI directory location: "), "base/folder");
    EXPECT_EQ(read.Int(" Enter the 1st camera number: "), 0);  // not a number reads as 0
    EXPECT_EXIT(read.Int(" Enter the 2nd camera number: "), testing::ExitedWithCode(capture::kExitNoConsoleAnswer), "");
    close(p[0]);
    close(p[1]);
    EXPECT_STRNE(capture::ExitCodeText(capture::kExitDiskFull), "");
}

// Arguments given are taken in order; from the first missing one on, each is asked for.
TEST(ArgumentReader, AnArgumentReaderAsksOnlyForWhatTheCommandLineLacks) {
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
TEST(ArgumentReader, NanAndInfinityReadAsWordsThatAreNotNumbers) {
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
