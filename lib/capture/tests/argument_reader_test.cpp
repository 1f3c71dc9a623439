#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/capture/argument_reader.h"
#include "lib/capture/argument_values.h"
#include "lib/capture/exit_codes.h"

// With no command line every value is asked for: the answers come from a pipe, and a missing
// one ends the program at once.
TEST(ArgumentReader, AnswersComeFromAPipeAndAMissingOneEndsTheProgramAtOnce) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char answers[] = "2\r\n-12.5\nbase/folder and more\n 7 \n";
    ASSERT_EQ(write(p[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
    capture::ArgumentReader read({}, 0, p[0]);
    EXPECT_EQ(read.Int(" Enter the number of detection processes: ", "the number of detection processes"), 2);
    EXPECT_DOUBLE_EQ(read.Duration(" Enter the duration: "), -12.5);
    EXPECT_EQ(read.Word(" Enter the ORVI directory location: "), "base/folder");
    EXPECT_EQ(read.Int(" Enter the 1st camera number: ", "the 1st camera number"), 7);
    EXPECT_EQ(read.Refusal(), "");
    EXPECT_EXIT(read.Int(" Enter the 2nd camera number: ", "the 2nd camera number"),
                testing::ExitedWithCode(capture::kExitNoConsoleAnswer), "");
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
    capture::ArgumentReader read({"1", "3"}, 0, p[0]);
    EXPECT_EQ(read.Int(" archive: ", "the archive flag"), 1);
    capture::NightArguments night;
    read.Night(&night);
    EXPECT_EQ(night.processes, 3);
    EXPECT_DOUBLE_EQ(night.duration, -0.5);
    EXPECT_EQ(night.baseFolder, "station/base");
    EXPECT_EXIT(read.Int(" one too many: ", "one too many"), testing::ExitedWithCode(capture::kExitNoConsoleAnswer), "");
    close(p[0]);
    close(p[1]);
}

// A number that is not the whole word, given or answered, is refused by name (never read as 0,
// which would start a night nobody asked for); nothing is asked after a refusal, and the
// refusal ends the program with exit code 1.
TEST(ArgumentReader, WordsThatAreNoNumbersAreRefusedByNameAndNothingIsAskedAfter) {
    struct Case {
        std::vector<std::string> words;
        const char* answers;
        const char* refusal;
    } cases[] = {
        {{"--frobnicate", "1", "1", "/b/"}, "", " ERROR ===> the archive flag \"--frobnicate\" is not a number\n"},
        {{"1", "x3", "1", "/b/"}, "", " ERROR ===> the number of detection processes \"x3\" is not a number\n"},
        {{"1", "2", "nan", "/b/"}, "", " ERROR ===> the duration \"nan\" is not a number\n"},
        {{"1", "2", "INF", "/b/"}, "", " ERROR ===> the duration \"INF\" is not a number\n"},
        {{"1", "2", "12abc", "/b/"}, "", " ERROR ===> the duration \"12abc\" is not a number\n"},
        {{"1", "2"}, "-inf\n/b/\n", " ERROR ===> the duration \"-inf\" is not a number\n"},
        {{"1"}, "\n", " ERROR ===> the number of detection processes \"\" is not a number\n"},
        {{"99999999999", "1", "1", "/b/"}, "", " ERROR ===> the archive flag \"99999999999\" is not a number\n"},
    };
    for (const Case& c : cases) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        const std::string answers = c.answers;
        ASSERT_EQ(write(p[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
        close(p[1]);
        capture::ArgumentReader read(c.words, 0, p[0]);
        read.Int(" archive: ", "the archive flag");
        capture::NightArguments night;
        read.Night(&night);  // the pipe's end is never reached: a refusal stops the asking
        EXPECT_EQ(read.Refusal(), c.refusal) << c.words.size();
        EXPECT_EQ(night.baseFolder, "") << c.refusal;
        EXPECT_EXIT(read.EndOnRefusal(), testing::ExitedWithCode(capture::kExitLibrary), "");
        close(p[0]);
    }
}

// A duration is a day at most (0 keeps its meaning: from ENTER, for a day), and a sun elevation
// no deeper than -90 degrees.
TEST(ArgumentReader, DurationsOutsideADayOrTheSkyAreRefused) {
    struct Case {
        const char* word;
        bool taken;
        const char* refusal;
    } cases[] = {
        {"24", true, ""},
        {"0", true, ""},
        {"-90", true, ""},
        {" 3.5 ", true, ""},
        {"24.001", false, " ERROR ===> The duration of 24.001 hours is longer than a capture runs"},
        {"1e308", false, " ERROR ===> The duration of 1e308 hours is longer than a capture runs"},
        {"-90.5", false, " ERROR ===> A sun elevation of -90.5 degrees does not exist"},
        {"-1e308", false, " ERROR ===> A sun elevation of -1e308 degrees does not exist"},
        {"1e999", false, " ERROR ===> the duration \"1e999\" is not a number"},
    };
    for (const Case& c : cases) {
        double value = 99.0;
        std::string refusal;
        EXPECT_EQ(capture::TakeDuration(c.word, &value, &refusal), c.taken) << c.word;
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.word << ": " << refusal;
        if (!c.taken) {
            EXPECT_EQ(value, 99.0) << c.word;
        }
    }
    capture::ArgumentReader read({"2", "1e308", "/b/"}, 0, -1);
    capture::NightArguments night;
    read.Night(&night);
    EXPECT_EQ(read.Refusal().rfind(" ERROR ===> The duration of 1e308 hours", 0), 0u) << read.Refusal();
    EXPECT_EXIT(read.EndOnRefusal(), testing::ExitedWithCode(capture::kExitLibrary), "");
}
