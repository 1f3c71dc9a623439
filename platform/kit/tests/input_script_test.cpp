/*
 * Tests the kit's input script: text parsed into key, typed-keys, click, wait, waitfile and answer
 * entries; malformed lines refused with file name and line number; and the entries handed out in
 * order to ReadKey, GetKey, GetMouseClick, Pause and NextScriptAnswer once SetActiveInputScript
 * makes a script active. The tests that activate a script set it back to nullptr at their end. The
 * InputScriptRunOut fixture runs each program as a death-test child that is given its script
 * through ORVI_INPUT_SCRIPT. Each such child is expected to exit with kInputScriptRunOutCode and a
 * matching message once nothing is left to answer its wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/kit/input.h"
#include "platform/kit/input_script.h"
#include "platform/kit/window.h"
#include "tests/support/temp_folder.h"

namespace {

using Kind = kit::ScriptEntry::Kind;

// The text mixes CRLF and LF endings, a comment line, a blank line and spaces around entries. None
// of these makes an entry, so the thirteen lines give twelve entries: six from single keys, two
// from "keys 1a", then the click, the wait and the two answers.
TEST(InputScript, ParsesEveryKindOfEntry) {
    kit::InputScript script = kit::InputScript::Parse(
        "# platefit session\r\n"
        "key P\r\n"
        "key ^p\n"
        "  key ENTER  \n"
        "key ESC\n"
        "key SPACE\n"
        "key #200\n"
        "\n"
        "keys 1a\n"
        "click \"Platefit Window 1\" 120 340\n"
        "wait 1500\n"
        "answer  45.5 \n"
        "answer\n",
        "test.script");
    const auto& e = script.Entries();
    ASSERT_EQ(e.size(), 12u);
    // "^p" gives 16 in lower case too, since P is the sixteenth letter. ENTER is 13, ESC 27, SPACE
    // ' ', "#200" is the raw code 200, and "keys 1a" splits into '1' and 'a'.
    int keys[] = {'P', 16, 13, 27, ' ', 200, '1', 'a'};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(e[i].kind, Kind::Key);
        EXPECT_EQ(e[i].key, keys[i]) << i;
    }
    EXPECT_EQ(e[1].line, 3);
    EXPECT_EQ(e[8].kind, Kind::Click);
    EXPECT_EQ(e[8].window, "Platefit Window 1");
    EXPECT_EQ(e[8].x, 120);
    EXPECT_EQ(e[8].y, 340);
    EXPECT_EQ(e[9].kind, Kind::Wait);
    // Waits are kept as milliseconds in a double.
    EXPECT_EQ(e[9].waitMs, 1500.0);
    EXPECT_EQ(e[10].kind, Kind::Answer);
    // An answer is trimmed of surrounding spaces, and a bare "answer" gives empty text.
    EXPECT_EQ(e[10].text, "45.5");
    EXPECT_EQ(e[11].text, "");
}

// Alt+ takes its letter in either case and stores it upper case (83 is 'S') with the alt flag set.
// A plain "key S" gives the same code without the flag. "Alt+" with no letter is a parse error.
TEST(InputScript, AltKeysCarryTheirLetterAsUpperCase) {
    kit::InputScript script = kit::InputScript::Parse("key Alt+S\nkey Alt+s\nkey S\n", "alt.script");
    const auto& e = script.Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_TRUE(e[0].alt && e[1].alt);
    EXPECT_FALSE(e[2].alt);
    EXPECT_EQ(e[0].key, 83);
    EXPECT_EQ(e[1].key, 83);
    EXPECT_EQ(e[2].key, 83);
    EXPECT_THROW(kit::InputScript::Parse("key Alt+\n", "alt.script"), std::runtime_error);
}

TEST(InputScript, MalformedLinesAreRefusedWithFileAndLine) {
    struct Case {
        const char* line;
        const char* complaint;
    } cases[] = {
        {"key", "unknown key"},
        {"key ^1", "unknown key"},
        {"key #300", "unknown key"},
        {"keys", "keys needs"},
        {"click Platefit 1 2", "double quotes"},
        {"click \"W\" 1", "two pixel numbers"},
        {"click \"W\" 1 2 3", "two pixel numbers"},
        {"click \"W\" -1 2", "two pixel numbers"},
        {"wait soon", "wait needs"},
        {"wait -5", "wait needs"},
        {"waitfile", "waitfile needs"},
        {"push P", "unknown entry"},
        {"press", "needs a caption"},
        {"save", "needs a name"},
        {"close now", "takes nothing"},
        {"cancel 1", "takes nothing"},
    };
    for (const Case& c : cases) {
        try {
            kit::InputScript::Parse(std::string("key a\n") + c.line + "\n", "bad.script");
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("bad.script line 2"), std::string::npos) << message;
            EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
        }
    }
    // Load of a path that cannot be opened throws as well.
    EXPECT_THROW(kit::InputScript::Load("/nonexistent/orvi.script"), std::runtime_error);
}

// Two windows exist, so the click must reach only the one whose title the entry names. The script
// ends in a long wait so that it has not run out while the checks run.
TEST(InputScript, FeedsKeysClicksWaitsAndAnswersInOrder) {
    kit::Window probe(40, 30, 0, 0);
    probe.ChangeTitle("Kit Probe");
    kit::Window other(40, 30, 50, 0);
    other.ChangeTitle("Kit Other");
    kit::InputScript script = kit::InputScript::Parse(
        "key ^P\n"
        "click \"Kit Probe\" 3 4\n"
        "wait 200\n"
        "key x\n"
        "answer 2\n"
        "wait 60000\n",
        "order.script");
    kit::SetActiveInputScript(&script);

    // A key that is due is taken at once, without blocking.
    EXPECT_EQ(kit::ReadKey(), std::optional<int>(16));
    int x = 0, y = 0;
    EXPECT_FALSE(other.GetMouseClick(x, y));
    ASSERT_TRUE(probe.GetMouseClick(x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // A scripted click moves the kit's focus to the clicked window; BringConsoleToFront sets it
    // back to nullptr.
    EXPECT_EQ(kit::FocusedWindow(), &probe);  // the click took the focus from the terminal
    kit::BringConsoleToFront();
    EXPECT_EQ(kit::FocusedWindow(), nullptr);

    auto start = std::chrono::steady_clock::now();
    // ReadKey does not block: while the 200 ms wait is pending it gives nothing. GetKey then
    // blocks until the wait is over and the 'x' is due. The 150 ms bound leaves slack for the part
    // of the wait already used up.
    EXPECT_EQ(kit::ReadKey(), std::nullopt);  // the wait still runs
    EXPECT_EQ(kit::GetKey(), 'x');
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // The answer goes to the next prompt asked, whatever its wording.
    EXPECT_EQ(kit::NextScriptAnswer(" Enter the number of detection processes: "), "2");
    start = std::chrono::steady_clock::now();
    // A script does not shorten the program's own pauses.
    kit::Pause(30.0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // The pending 60 s wait counts as input still to come, so KeyHit returns false instead of
    // ending the program.
    EXPECT_FALSE(kit::KeyHit());  // a trailing wait keeps a polling program alive
    kit::SetActiveInputScript(nullptr);
}

// The keys after a waitfile stay back until the named file exists. Until then the script reports
// that it has not run out and that its next entry is still in the future.
TEST(InputScript, AWaitedForFileHoldsTheNextEntriesBackUntilItExists) {
    const test_support::TempFolder temp("script_waitfile");
    const std::string signal = temp.Path().string() + "/enough";
    kit::InputScript script =
        kit::InputScript::Parse("waitfile " + signal + "\nkey ^P\nkey ^P\nwait 60000\n", "file.script");
    ASSERT_EQ(script.Entries().size(), 4u);
    EXPECT_EQ(script.Entries()[0].kind, Kind::WaitFile);
    EXPECT_EQ(script.Entries()[0].text, signal);
    kit::SetActiveInputScript(&script);
    EXPECT_EQ(kit::ReadKey(), std::nullopt);
    EXPECT_FALSE(script.RunOut());
    EXPECT_GT(script.MsUntilDue(), 0.0);
    EXPECT_EQ(kit::ReadKey(), std::nullopt);
    // The temporary stream creates the empty file and closes it at once.
    std::ofstream(signal) << "";
    EXPECT_EQ(kit::ReadKey(), std::optional<int>(16));
    EXPECT_EQ(kit::ReadKey(), std::optional<int>(16));
    // The trailing wait keeps the script alive after both keys are taken.
    EXPECT_FALSE(kit::KeyHit());
    kit::SetActiveInputScript(nullptr);
}

// A program's end when the script runs out: a real child process (the death test re-runs this
// test binary), whose console output (the fatal message goes to standard output) is sent to
// standard error where the test can read it.
class InputScriptRunOut : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Every call writes the same file in the fixture's folder, so each case overwrites the script
    // of the one before. Binary mode keeps the line endings as given.
    std::string WriteScript(const std::string& text) {
        std::filesystem::path path = folder_.Path() / "input.script";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    test_support::TempFolder folder_;

    // The polling loop of an interactive program: keys and clicks until it is told to stop.
    static void PollingProgram(const std::string& scriptPath) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // The script comes through the environment, as it would for a real program run under a
        // script.
        setenv("ORVI_INPUT_SCRIPT", scriptPath.c_str(), 1);
        kit::Window window(40, 30, 0, 0);
        window.ChangeTitle("Probe");
        // The loop never leaves by itself: only the kit ending the process stops it.
        for (;;) {
            int x = 0, y = 0;
            if (window.GetMouseClick(x, y)) std::printf("click %d %d\n", x, y);
            if (kit::KeyHit()) std::printf("key %d\n", kit::GetKey());
            std::fflush(stdout);
        }
    }
};

// "key P" comes first, but its click is printed first, because both are queued before the loop
// starts and the loop reads the mouse before the keys. 80 is 'P'. After the 50 ms wait, "ab" gives
// 97 and 98, and then the run-out message follows.
TEST_F(InputScriptRunOut, APollingProgramEndsOnceTheScriptIsUsedUp) {
    // Keys and clicks wait in separate queues: the loop looks at the mouse first.
    std::string path = WriteScript("key P\nclick \"Probe\" 5 6\nwait 50\nkeys ab\n");
    EXPECT_EXIT(PollingProgram(path), ::testing::ExitedWithCode(kit::kInputScriptRunOutCode),
                "click 5 6\nkey 80\nkey 97\nkey 98\n ====> ERROR: input script .*input.script ran out while the "
                "program waits for");
}

TEST_F(InputScriptRunOut, WaitsThatNothingCanAnswerEndTheProgram) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"key a\n", "ran out while the program waits for a key"},
        {"answer 3\n", "line 1 gives an answer where the program waits for a key"},
        {"click \"Nowhere\" 1 1\n", "line 1 clicks in \"Nowhere\", which is no window"},
        {"key a\nwait x\n", "input.script line 2: wait needs milliseconds"},
    };
    for (const Case& c : cases) {
        std::string path = WriteScript(c.script);
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                setenv("ORVI_INPUT_SCRIPT", path.c_str(), 1);
                kit::Window window(10, 10, 0, 0);
                kit::GetKey();
                kit::GetKey();
            },
            ::testing::ExitedWithCode(kit::kInputScriptRunOutCode), c.message)
            << c.script;
    }
}

// The first child asks a prompt while a key is due, and the message quotes the prompt. The second
// takes the key first, so the prompt then finds the script used up.
TEST_F(InputScriptRunOut, APromptNeedsAnAnswerNotAKey) {
    std::string path = WriteScript("key a\n");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            setenv("ORVI_INPUT_SCRIPT", path.c_str(), 1);
            kit::NextScriptAnswer(" Enter the 1st camera number: ");
        },
        ::testing::ExitedWithCode(kit::kInputScriptRunOutCode),
        "line 1 gives a key or click where the program asks \" Enter the 1st camera number: \"");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            setenv("ORVI_INPUT_SCRIPT", path.c_str(), 1);
            kit::GetKey();
            kit::NextScriptAnswer(" Enter the 1st camera number: ");
        },
        ::testing::ExitedWithCode(kit::kInputScriptRunOutCode), "ran out while the program waits for an answer");
}

// Standard input is redirected to /dev/null, so it is no terminal, and no script is set. A key
// wait has nothing to come from and ends the program.
TEST_F(InputScriptRunOut, WithoutScriptTerminalOrDisplayAKeyWaitEnds) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            unsetenv("ORVI_INPUT_SCRIPT");
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, STDIN_FILENO);
            kit::GetKey();
        },
        ::testing::ExitedWithCode(kit::kInputScriptRunOutCode), "no display, no terminal and no input script");
}

}  // namespace

namespace {

// Keys typed at a terminal reach the queue one by one (ENTER as 13), and the terminal keeps its
// line mode for prompts read in between. The terminal is a pseudo-terminal in a child process.
TEST_F(InputScriptRunOut, TerminalKeysJoinTheQueue) {
    // Exit code 42 means the seven bytes came back as seven keys, with DEL turned into 8, and the
    // terminal was back in line mode with echo afterwards. std::_Exit ends the child without
    // destructors or atexit handlers, so the code alone carries the result.
    EXPECT_EXIT(
        {
            unsetenv("ORVI_INPUT_SCRIPT");
            int master = posix_openpt(O_RDWR | O_NOCTTY);
            grantpt(master);
            unlockpt(master);
            setsid();  // the terminal becomes this process's own, with it in the foreground
            int terminal = open(ptsname(master), O_RDWR);
            dup2(terminal, STDIN_FILENO);
            kit::Window window(10, 10, 0, 0);
            kit::KeyHit();  // the kit takes the terminal over
            // Typed while the terminal is in line mode between reads: CTRL-P, CTRL-Z, CTRL-D,
            // CTRL-R and Backspace (DEL) are keys of the programs, not suspend, end of input,
            // reprint or erase; Backspace arrives as 8, as from a window.
            (void)!write(master, "q\x10\x1a\x04\x12\x7f\r", 7);
            std::string keys;
            for (int i = 0; i < 7; ++i) keys += char(kit::GetKey());
            termios mode{};
            tcgetattr(STDIN_FILENO, &mode);
            bool lineMode = (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
            std::_Exit(keys == "q\x10\x1a\x04\x12\x08\r" && lineMode ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
