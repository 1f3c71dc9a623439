// The dialogs in a real child process (dialog_probe) with the stdins a program meets: none
// (/dev/null, as when started unattended), an offscreen window platform, and answers typed
// through a pipe or a file.
#include "common/console/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/child.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using test_support::ChildOptions;
using test_support::RunChild;

namespace {

// The probe's location comes from ORVI_BIN_DIR, defined when the tests are built.
const std::string kProbe = std::string(ORVI_BIN_DIR) + "/dialog_probe";

// The environment of a program on a console: no window platform chosen.
ChildOptions Console(std::optional<std::string> input) {
    ChildOptions options;
    options.input = std::move(input);
    options.env["QT_QPA_PLATFORM"] = std::nullopt;
    return options;
}

class DialogsTest : public testing::Test {
protected:
    // The answers typed in the tests below point at these files and this folder, so they must
    // exist before each test.
    void SetUp() override {
        fs::create_directories(dir / "Cal");
        std::ofstream(dir / "FTPdetectinfo_000123_2026_01_02_03_04_05.txt") << "x\n";
        std::ofstream(dir / "FF_000123_20260102_030405_000_0000000.bin") << "x";
    }
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
};

}  // namespace

// Each dialog either returns the caller's "old" value or CANCEL, prints its own error line, exits
// 0 and never shows a prompt.
TEST_F(DialogsTest, WithNobodyToAnswerEveryDialogCancelsAtOnce) {
    struct Case { const char* which; const char* result; const char* message; };
    const Case cases[] = {
        {"cal", "old", " ERROR getting CAL files folder pathname \n"},
        {"ff-folder", "CANCEL", "\n Did not get a FF files folder pathname from user \n"},
        {"ff-file", "old", " ERROR getting FF filename \n"},
        {"camera", "old", " ERROR getting FF filename \n"},
        {"ftp", "CANCEL", "\n Did not get a FTPdetectinfo pathname from user \n"},
    };
    for (const Case& c : cases) {
        // stdin /dev/null, as for a program that a window program or a service started.
        auto result = RunChild({kProbe, c.which, "old"}, Console(std::nullopt));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(std::string("RESULT=") + c.result + "\n"), std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("Enter the"), std::string::npos) << "prompted: " << result.output;
    }
    auto camera = RunChild({kProbe, "camera", "old"}, Console(std::nullopt));
    // Position 0: the opening line comes before any other output.
    EXPECT_EQ(camera.output.find(" Opening dialog box to search for FF_000123*.bin files\n"), 0u)
        << camera.output;
}

// A window platform is chosen, so the piped answer is never read and the dialog cancels.
TEST_F(DialogsTest, OffscreenWindowPlatformCancelsEvenWithAnswersWaiting) {
    const std::string answer = (dir / "FTPdetectinfo_000123_2026_01_02_03_04_05.txt").string();
    ChildOptions options;
    options.input = answer + "\n";
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    auto result = RunChild({kProbe, "ftp"}, options);
    EXPECT_NE(result.output.find("RESULT=CANCEL\n"), std::string::npos) << result.output;
}

// CRLF endings and surrounding spaces are trimmed. A last line without its newline still counts. A
// folder answer loses its trailing slash.
TEST_F(DialogsTest, TypedAnswersThroughAPipe) {
    const std::string ftp = (dir / "FTPdetectinfo_000123_2026_01_02_03_04_05.txt").string();
    const std::string ff = (dir / "FF_000123_20260102_030405_000_0000000.bin").string();
    struct Case { const char* which; std::string input; std::string result; };
    const Case cases[] = {
        {"ftp", ftp + "\r\n", ftp},
        {"ff-file", "  " + ff + "  \n", ff},
        {"camera", ff, ff},  // a last line without its newline
        {"cal", (dir / "Cal").string() + "/\n", (dir / "Cal").string()},
        {"ff-folder", dir.string() + "\n", dir.string()},
    };
    for (const Case& c : cases) {
        auto result = RunChild({kProbe, c.which, "old"}, Console(c.input));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("Enter the"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("RESULT=" + c.result + "\n"), std::string::npos)
            << c.which << ": " << result.output;
    }
}

// The dialog takes only its own line, so "42" is still there for the prompt the probe asks next.
TEST_F(DialogsTest, ThePipedLinesAfterTheAnswerStayForTheNextPrompt) {
    auto result = RunChild({kProbe, "cal", "old", "then-prompt"},
                           Console((dir / "Cal").string() + "\n42\n"));
    EXPECT_NE(result.output.find("RESULT=" + (dir / "Cal").string() + "\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("NEXT=42\n"), std::string::npos) << result.output;
}

// A missing file and a folder are both rejected and asked again, until the valid path is given. An
// empty line cancels even with a valid answer waiting after it. A pipe that closes at once gives
// back the old value.
TEST_F(DialogsTest, AMissingPathIsAskedAgainAndAnEmptyLineCancels) {
    const std::string ftp = (dir / "FTPdetectinfo_000123_2026_01_02_03_04_05.txt").string();
    auto retried = RunChild({kProbe, "ftp"}, Console((dir / "nope.txt").string() + "\n" +
                                                    dir.string() + "\n" + ftp + "\n"));
    EXPECT_NE(retried.output.find("nope.txt is not an existing file"), std::string::npos)
        << retried.output;
    EXPECT_NE(retried.output.find("RESULT=" + ftp + "\n"), std::string::npos) << retried.output;

    auto empty = RunChild({kProbe, "ftp"}, Console("\n" + ftp + "\n"));
    EXPECT_NE(empty.output.find("RESULT=CANCEL\n"), std::string::npos) << empty.output;
    auto closed = RunChild({kProbe, "cal", "old"}, Console(""));
    EXPECT_NE(closed.output.find("RESULT=old\n"), std::string::npos) << closed.output;
}

// The pipe stays open but sends nothing, so only the deadline ends the wait.
TEST_F(DialogsTest, ASilentPipeIsGivenUpAfterItsDeadline) {
    ChildOptions options = Console("");
    options.holdInputOpen = true;
    options.env["ORVI_CLOCK_SPEED"] = "1000";  // the deadline passes in a hundredth of the time
    auto result = RunChild({kProbe, "ff-folder"}, options);
    EXPECT_NE(result.output.find("No answer came within 10 seconds"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("RESULT=CANCEL\n"), std::string::npos) << result.output;
}

// Stdin comes from a file; its CRLF line is accepted as the folder's path.
TEST_F(DialogsTest, AnswersRedirectedFromAFile) {
    const fs::path answers = dir / "answers.txt";
    std::ofstream(answers) << (dir / "Cal").string() << "\r\n";
    ChildOptions options = Console(std::nullopt);
    options.inputFile = answers.string();
    auto result = RunChild({kProbe, "cal", "old"}, options);
    EXPECT_NE(result.output.find("RESULT=" + (dir / "Cal").string() + "\n"), std::string::npos)
        << result.output;
}
