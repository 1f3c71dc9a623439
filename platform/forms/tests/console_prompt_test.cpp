// The console's prompts in a program that links the forms, with no terminal on standard input
// (as for a program that a window program starts): a line waiting there answers first, else the
// input box asks, answered by the input script; with nobody to answer there is no answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "forms_test_support.h"
#include "platform/kit/input_script.h"
#include "base/console.h"

namespace {

class ConsolePrompt : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override {
        kit::SetActiveInputScript(nullptr);
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    // Standard input as a pipe: the lines given, then its end.
    int Input(const std::string& lines) {
        EXPECT_EQ(write(fds_[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        close(fds_[1]);
        fds_[1] = -1;
        return fds_[0];
    }
    int fds_[2] = {-1, -1};
};

TEST_F(ConsolePrompt, WithoutATerminalTheScriptAnswersInTheInputBox) {
    forms::testing::LogLines log;
    kit::InputScript script = kit::InputScript::Parse("answer 7\n", "ffsheet.script");
    kit::SetActiveInputScript(&script);
    EXPECT_EQ(os::PromptLine("\n Enter the pixel decimation factor (integer 1-10): ", Input("")), "7");
    EXPECT_TRUE(log.Has(") : Enter the pixel decimation factor (integer 1-10):")) << log.lines.size();
}

TEST_F(ConsolePrompt, AWaitingLineAnswersBeforeTheScript) {
    kit::InputScript script = kit::InputScript::Parse("answer 7\n", "ffsheet.script");
    kit::SetActiveInputScript(&script);
    const int input = Input("5\n");
    EXPECT_EQ(os::PromptLine(" Enter the decimation: ", input), "5");
    EXPECT_EQ(os::PromptLine(" Enter the step: ", input), "7");
}

TEST_F(ConsolePrompt, WithNobodyToAnswerThereIsNoAnswer) {
    kit::SetActiveInputScript(nullptr);  // and the offscreen platform: no person either
    EXPECT_EQ(os::PromptLine(" Enter the step: ", Input("")), std::nullopt);
}

}  // namespace
