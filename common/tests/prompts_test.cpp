// The console's questions: answers from a pipe, the input script first where a program asks for
// it, the tools' number questions asked again, and the caller's end when nobody answers.
#include "common/console/prompts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/console/dialogs.h"

namespace {

using common::console::Answer;
using common::console::FirstAsk;

// Nobody answered: the test sees it as an exception in place of the program's end.
struct Unanswered : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void Throw(const std::string& prompt) { throw Unanswered(prompt); }

// Answers written into a pipe, the reading end given to the prompt.
class Answers {
public:
    explicit Answers(const std::string& text) {
        EXPECT_EQ(pipe(fds_), 0);
        EXPECT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fds_[1]);
    }
    ~Answers() { close(fds_[0]); }
    int Fd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

// The answers as standard input for the time of a test (the tools' questions read descriptor 0).
class AnswersOnStdin : public Answers {
public:
    explicit AnswersOnStdin(const std::string& text) : Answers(text), saved_(dup(0)) { dup2(Fd(), 0); }
    ~AnswersOnStdin() {
        dup2(saved_, 0);
        close(saved_);
    }

private:
    int saved_;
};

// A script that gives the answers listed, and records the prompts it was asked.
class ListedScript : public common::console::ScriptedAnswers {
public:
    explicit ListedScript(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    bool Active() const override { return true; }
    std::string Answer(const common::console::Request& request) override {
        asked.push_back(request.title);
        return answers_.at(next_++);
    }
    std::vector<std::string> asked;

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

class RegisteredScript {
public:
    explicit RegisteredScript(ListedScript& script) { common::console::RegisterScriptedAnswers(&script); }
    ~RegisteredScript() { common::console::RegisterScriptedAnswers(nullptr); }
};

}  // namespace

TEST(ConsolePrompts, AnswersComeFromAPipeAndNobodyAnsweringIsTheCallersEnd) {
    Answers answers("first answer\r\nsecond\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Answer(" Enter one: ", Throw, answers.Fd()), "first answer");
    EXPECT_EQ(Answer(" Enter two: ", Throw, answers.Fd()), "second");
    EXPECT_THROW(Answer(" Enter three: ", Throw, answers.Fd()), Unanswered);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Enter one:  Enter two:  Enter three: ");
    EXPECT_EQ(common::console::AnswerLine(" Enter four: ", answers.Fd()), std::nullopt);
}

// A program that reads its script first takes the script's answer even with a line waiting, and
// shows the question and the answer as a person's would be; the others take the waiting line.
TEST(ConsolePrompts, TheScriptAnswersFirstOnlyWhereTheProgramAsksForIt) {
    ListedScript script({"12.5"});
    RegisteredScript registered(script);
    Answers answers("7\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Answer(" Enter the width: ", Throw, answers.Fd(), FirstAsk::Script), "12.5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Enter the width: 12.5\n");
    EXPECT_EQ(script.asked, std::vector<std::string>{" Enter the width: "});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Answer(" Enter the count: ", Throw, answers.Fd()), "7");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(script.asked.size(), 1u);
}

TEST(ConsolePrompts, ANumberQuestionIsAskedAgainUntilTheAnswerHoldsOne) {
    {
        AnswersOnStdin answers("many\n42 stars\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(common::console::AskInteger("Enter the count: "), 42);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Enter the count: \n \"many\" is not a whole number\nEnter the count: ");
    }
    {
        AnswersOnStdin answers("x\n2.75\n");
        testing::internal::CaptureStdout();
        EXPECT_DOUBLE_EQ(common::console::AskReal("Enter the limit: "), 2.75);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Enter the limit: \n \"x\" is not a number\nEnter the limit: ");
    }
}

TEST(ConsolePrompts, WithNobodyToAnswerAToolEndsAtOnceWithCodeOne) {
    AnswersOnStdin answers("");
    EXPECT_EXIT(common::console::AskInteger("\n\n Enter the display option: "), testing::ExitedWithCode(1),
                "");
}

TEST(ConsolePrompts, NumbersAndWordsReadAsTheCaptureProgramsReadThem) {
    EXPECT_DOUBLE_EQ(common::console::FiniteNumberOf("-12.5x"), -12.5);
    EXPECT_EQ(common::console::FiniteNumberOf("nan"), 0.0);
    EXPECT_EQ(common::console::FiniteNumberOf("-inf"), 0.0);
    EXPECT_EQ(common::console::FirstWordOf("  station/base and more"), "station/base");
    EXPECT_EQ(common::console::FirstWordOf("   "), "");
}
