/*
 * Tests the form: controls found by name and their text dump, and the boundary around handlers
 * that logs and shows exceptions, disables the buttons and refuses a second handler. It also tests
 * the pumped wait that a window close ends, and the input script that presses buttons, sends keys,
 * saves a dump and picture and closes. A script that runs out, or names something the form lacks,
 * ends the process with exit code 97.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "forms_test_support.h"
#include "platform/forms/form.h"
#include "platform/forms/message_dialogs.h"
#include "platform/forms/qt_dialogs.h"
#include "base/clock.h"

using namespace forms::testing;

namespace {

// A small form whose Go handler counts presses into Status; Archive sits in the Manual group, and
// the Bar progress bar starts hidden.
struct TestForm {
    forms::Form form{"Prog", "Prog 1.0", 400, 300};
    int presses = 0;
    TestForm() {
        form.AddLabel("Status", "idle");
        form.AddButton("Go", "Go", [this] { ++presses; form.SetText("Status", "pressed " + std::to_string(presses)); });
        form.AddGroup("Manual", "Manual");
        form.AddButton("Archive", " Archive Old Sessions", [this] { form.SetText("Status", "archived"); }, "Manual");
        form.AddProgressBar("Bar");
        form.SetVisible("Bar", false);
    }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { forms::EnsureApplication(); }
    void TearDown() override {
        NoScript();
        unsetenv("ORVI_KIT_SAVE_DIR");
    }
};

TEST_F(FormTest, ControlsByNameAndTheirDump) {
    TestForm t;
    t.form.SetText("Status", "two\r\nlines");
    EXPECT_EQ(t.form.Text("Status"), "two\r\nlines");
    EXPECT_EQ(t.form.Text("Archive"), " Archive Old Sessions");
    EXPECT_FALSE(t.form.Visible("Bar"));
    EXPECT_TRUE(t.form.Visible("Go"));
    EXPECT_THROW(t.form.Text("Nothing"), std::logic_error);
    // Each line holds the name, the visible flag, a second flag and the text, tab-separated and
    // ending in CR LF; line breaks inside a text are escaped, and the progress bar shows its
    // position 0.
    EXPECT_EQ(t.form.Dump(),
              "form\t1\t1\tProg 1.0\r\n"
              "Status\t1\t1\ttwo\\r\\nlines\r\n"
              "Go\t1\t1\tGo\r\n"
              "Manual\t1\t1\tManual\r\n"
              "Archive\t1\t1\t Archive Old Sessions\r\n"
              "Bar\t0\t1\t0\r\n");
}

TEST_F(FormTest, HandlerBoundaryLogsAndShowsAnExceptionAndGoesOn) {
    LogLines log;
    TestForm t;
    UseScript("answer OK\n");
    EXPECT_TRUE(t.form.RunHandler("FormCreate", [] { throw std::runtime_error("OrviGUI.ini line 3: bad"); }));
    EXPECT_TRUE(log.Has("Exception in FormCreate : OrviGUI.ini line 3: bad"));
    EXPECT_TRUE(log.Has("Message box (Error) : OrviGUI.ini line 3: bad"));
    // True here means the handler ran rather than being refused, which is why the throwing handler
    // above also gave true.
    EXPECT_TRUE(t.form.RunHandler("Go", [&] { t.presses = 5; }));
    EXPECT_EQ(t.presses, 5);
}

TEST_F(FormTest, ButtonsAreDisabledWhileAHandlerRunsAndASecondIsRefused) {
    LogLines log;
    TestForm t;
    bool enabledInside = true, nestedRan = false, refused = false;
    t.form.RunHandler("Go", [&] {
        enabledInside = t.form.Enabled("Go") || t.form.Enabled("Archive");
        refused = !t.form.RunHandler("Archive", [&] { nestedRan = true; });
    });
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(nestedRan);
    EXPECT_TRUE(log.Has("Press Archive refused: Go is running"));
    EXPECT_TRUE(t.form.Enabled("Go"));
    EXPECT_TRUE(t.form.Enabled("Archive"));
}

TEST_F(FormTest, PumpedWaitPausesAndACloseStopsTheHandlerAndItsCallers) {
    LogLines log;
    TestForm t;
    int polls = 0;
    bool afterWait = false;
    auto inner = [&] {
        for (;;) {
            ++polls;
            // On the third poll a zero-delay timer closes the form from the event loop that
            // PumpAndPause pumps, so the close arrives during a wait.
            if (polls == 3) QTimer::singleShot(0, [&] { t.form.Close(); });
            t.form.PumpAndPause();
        }
    };
    auto start = std::chrono::steady_clock::now();
    // The close ends the wait without inner ever returning, so afterWait stays false, yet
    // RunHandler comes back to the test.
    t.form.RunHandler("oneSession", [&] {
        inner();
        afterWait = true;
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(afterWait);
    EXPECT_GE(polls, 3);
    EXPECT_LT(polls, 10);
    EXPECT_GE(seconds, 0.08);  // two pauses of up to 50 ms before the close came
    EXPECT_TRUE(log.Has("Window closed while oneSession waits"));
    EXPECT_TRUE(log.Has("oneSession stopped: the window was closed"));
    EXPECT_EQ(t.form.Run(), 0);  // a closed form does not run again
}

TEST_F(FormTest, ScriptPressesSavesAndCloses) {
    LogLines log;
    TempFolder folder("script");
    setenv("ORVI_KIT_SAVE_DIR", (folder.Path() / "shots").c_str(), 1);
    TestForm t;
    t.form.SetVisible("Manual", false);
    // The second press is refused because Manual, the group holding Archive, was hidden; the save
    // writes after.txt and after.png under ORVI_KIT_SAVE_DIR.
    UseScript("press Go\npress Archive Old Sessions\nsave after\nclose\n");
    EXPECT_EQ(t.form.Run(), 0);
    EXPECT_EQ(t.presses, 1);
    EXPECT_TRUE(log.Has("Press Archive Old Sessions refused: the button is hidden"));
    std::string dump = ReadFile(folder.Path() / "shots" / "after.txt");
    EXPECT_NE(dump.find("Status\t1\t1\tpressed 1\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Manual\t0\t1\tManual\r\n"), std::string::npos) << dump;
    EXPECT_GT(std::filesystem::file_size(folder.Path() / "shots" / "after.png"), 100u);
}

TEST_F(FormTest, ScriptKeysGoToTheKeyHandler) {
    TestForm t;
    std::vector<std::pair<int, bool>> keys;
    t.form.SetOnKeyDown([&](int key, bool alt) { keys.emplace_back(key, alt); });
    UseScript("key Alt+S\nkey x\nclose\n");
    EXPECT_EQ(t.form.Run(), 0);
    ASSERT_EQ(keys.size(), 2u);
    // Alt+S arrives as 83, the character code of uppercase S, with alt set; a plain x arrives as
    // its own character code.
    EXPECT_EQ(keys[0], std::make_pair(83, true));
    EXPECT_EQ(keys[1], std::make_pair(static_cast<int>('x'), false));
}

// Each case runs in a child process that must exit with code 97; standard output is sent to
// standard error so the message can be matched.
TEST_F(FormTest, ScriptThatRunsOutWhileTheWindowWaitsEndsTheRun) {
    EXPECT_EXIT(
        {
            StdoutToStderr();
            TestForm t;
            UseScript("press Go\n");
            t.form.Run();
        },
        ::testing::ExitedWithCode(97), "ran out");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            TestForm t;
            UseScript("press Nothing\n");
            t.form.Run();
        },
        ::testing::ExitedWithCode(97), "no button");
    // A form without a key handler takes no keys.
    EXPECT_EXIT(
        {
            StdoutToStderr();
            TestForm t;
            UseScript("key Alt+S\n");
            t.form.Run();
        },
        ::testing::ExitedWithCode(97), "does not take");
}

}  // namespace
