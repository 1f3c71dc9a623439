// The command line and its prompts, by the number of arguments given.
#include <gtest/gtest.h>

#include <deque>

#include "capture/grab2255/grab2255_args.h"

namespace grab2255 {
namespace {

// A scripted console: every prompt is recorded, answers are given in order, and an empty queue
// answers nothing (nullopt), as a console with nobody at it does.
struct Asked {
    std::deque<std::string> answers;
    std::vector<std::string> prompts;
    Prompter prompter() {
        return [this](const std::string& prompt) -> std::optional<std::string> {
            prompts.push_back(prompt);
            if (answers.empty()) return std::nullopt;
            std::string a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

const std::string kFlag = " Enter the archive flag (0=NO, 1=COPY, 2=MOVE, -1=NoDetect): ";
const std::string kCam1 = " Enter the 1st camera number: ";
const std::string kCam4 = " Enter the 4th camera number: ";
const std::string kProcesses = " Enter the number of detection processes: ";
const std::string kDuration = " Enter the duration in +hours or sun elevation in -degrees: ";
const std::string kFolder = " Enter the ORVI directory location (without \\ORVI): ";

// Cases, in order: eight words ask nothing; seven words ask only the folder; six leave the
// duration at 0; five also default processes to 1.
TEST(Grab2255Arguments, ShorterLinesAskForWhatTheyLack) {
    struct Case {
        std::vector<std::string> args;
        std::deque<std::string> answers;
        std::vector<std::string> firstAndLastPrompt;  // empty: nothing asked
        Arguments expected;
    };
    // Three words keep only the flag: the two extra words are ignored, four cameras are asked, and
    // the folder answer " /st  " is stored trimmed as "/st". Nine words, too many, ask everything
    // from the flag prompt on.
    const Case cases[] = {
        {{"1", "101", "102", "103", "104", "2", "-12", "/st"}, {}, {}, {{1, 2, -12.0, "/st"}, {101, 102, 103, 104}}},
        {{"1", "101", "102", "103", "104", "2", "3.5"}, {"/st"}, {kFolder, kFolder}, {{1, 2, 3.5, "/st"}, {101, 102, 103, 104}}},
        {{"2", "101", "102", "103", "104", "3"}, {"/st"}, {kFolder, kFolder}, {{2, 3, 0.0, "/st"}, {101, 102, 103, 104}}},
        {{"1", "101", "102", "103", "104"}, {"/st"}, {kFolder, kFolder}, {{1, 1, 0.0, "/st"}, {101, 102, 103, 104}}},
        {{"1"}, {"5", "6", "7", "8", "/st"}, {kCam1, kFolder}, {{1, 1, 0.0, "/st"}, {5, 6, 7, 8}}},
        {{"0", "9", "9"}, {"5", "6", "7", "8", " /st  "}, {kCam1, kFolder}, {{0, 1, 0.0, "/st"}, {5, 6, 7, 8}}},
        {{}, {"-1", "1", "2", "3", "4", "2", "-6.5", "/st"}, {kFlag, kFolder}, {{-1, 2, -6.5, "/st"}, {1, 2, 3, 4}}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"0", "1", "2", "3", "4", "1", "0", "/st"}, {kFlag, kFolder},
         {{0, 1, 0.0, "/st"}, {1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        Asked asked;
        asked.answers = c.answers;
        Arguments got;
        std::string error;
        ASSERT_EQ(ReadArguments(c.args, asked.prompter(), &got, &error), ArgumentsStatus::Ok) << error;
        EXPECT_EQ(got.archiveFlag, c.expected.archiveFlag);
        EXPECT_EQ(got.cameras, c.expected.cameras);
        EXPECT_EQ(got.processes, c.expected.processes);
        EXPECT_EQ(got.duration, c.expected.duration);
        EXPECT_EQ(got.baseFolder, c.expected.baseFolder);
        // Only the first and last prompts are compared, so the exact prompts in between can change
        // without breaking a case.
        if (c.firstAndLastPrompt.empty()) {
            EXPECT_TRUE(asked.prompts.empty());
        } else {
            ASSERT_FALSE(asked.prompts.empty());
            EXPECT_EQ(asked.prompts.front(), c.firstAndLastPrompt[0]);
            EXPECT_EQ(asked.prompts.back(), c.firstAndLastPrompt[1]);
        }
    }
}

TEST(Grab2255Arguments, NoAnswerAndBadNumbersAreRefusedByName) {
    Asked nobody;
    Arguments got;
    std::string error;
    // With a single word, the first prompt is the 1st camera; its silence becomes NoAnswer, and
    // the error names that value.
    EXPECT_EQ(ReadArguments({"1"}, nobody.prompter(), &got, &error), ArgumentsStatus::NoAnswer);
    EXPECT_NE(error.find("the 1st camera number"), std::string::npos) << error;
    EXPECT_EQ(nobody.prompts.size(), 1u);  // nothing asked after the first silence

    Asked blank;
    blank.answers = {"  "};
    // Five words leave only the folder to ask; an answer of spaces counts as no answer, not as a
    // folder.
    EXPECT_EQ(ReadArguments({"1", "1", "2", "3", "4"}, blank.prompter(), &got, &error), ArgumentsStatus::NoAnswer);

    Asked none;
    // A camera word with trailing letters is refused rather than read as 10, and the error quotes
    // the word as given.
    EXPECT_EQ(ReadArguments({"1", "101", "10x", "103", "104", "1", "1", "/st"}, none.prompter(), &got, &error),
              ArgumentsStatus::Refused);
    EXPECT_NE(error.find("the 2nd camera number \"10x\""), std::string::npos) << error;

    Asked typo;
    typo.answers = {"1", "2", "three"};
    // The third answered camera, "three", is refused the same way a bad command-line word is.
    EXPECT_EQ(ReadArguments({"1"}, typo.prompter(), &got, &error), ArgumentsStatus::Refused);
    EXPECT_EQ(ReadArguments({"1", "1", "2", "3", "4", "1", "soon", "/st"}, none.prompter(), &got, &error),
              ArgumentsStatus::Refused);
    EXPECT_NE(error.find("the duration"), std::string::npos);
}

// "nan" and "inf" scan as numbers but are no duration: refused as "abc" is.
TEST(Grab2255Arguments, NotANumberAndInfinityAreRefusedAsDurations) {
    // Each text is tried once on the command line, with the error checked, and once as a typed
    // answer after a bare command line, with only the status checked.
    for (const char* text : {"nan", "NAN", "inf", "-inf", "infinity", "-nan", "abc"}) {
        Asked none;
        Arguments got;
        std::string error;
        EXPECT_EQ(ReadArguments({"1", "1", "2", "3", "4", "1", text, "/st"}, none.prompter(), &got, &error),
                  ArgumentsStatus::Refused)
            << text;
        EXPECT_NE(error.find(std::string("the duration \"") + text + "\" is not a number"), std::string::npos)
            << error;
        Asked typed;
        typed.answers = {"1", "1", "2", "3", "4", "1", text, "/st"};
        EXPECT_EQ(ReadArguments({}, typed.prompter(), &got, &error),
                  ArgumentsStatus::Refused)
            << text;
    }
}

}  // namespace
}  // namespace grab2255
