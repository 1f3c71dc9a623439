/*
 * Tests the message, input and file dialogs as the forms offer them: answered by an input script,
 * answered by nobody on the offscreen platform, and ending the process with code 97 when the
 * script gives no usable answer. It also checks that the notes editor saves with CR LF, the input
 * combo's layout in dialog units, and that printing and parsing use points in a decimal-comma
 * locale after UseDecimalPoint.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <clocale>
#include <cstdio>
#include <fstream>

#include "forms_test_support.h"
#include "platform/forms/dialog_layouts.h"
#include "platform/forms/form.h"
#include "platform/forms/message_dialogs.h"
#include "platform/forms/qt_dialogs.h"
#include "base/process.h"

using namespace forms::testing;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { forms::EnsureApplication(); }
    void TearDown() override { NoScript(); }
};

TEST_F(DialogsTest, MessageDialogAnsweredByScriptNamesAButton) {
    LogLines log;
    // Answers match button names regardless of case, so abort picks mrAbort, and a cancel line
    // gives mrCancel even though Cancel is not among the buttons.
    UseScript("answer No\nanswer abort\ncancel\n");
    std::vector<int> three = {forms::mrYes, forms::mrNo, forms::mrAbort};
    EXPECT_EQ(forms::MessageDlg("No Archived Folder found \r\nReprocess?", forms::DialogType::Confirmation, three,
                                forms::mrYes),
              forms::mrNo);
    EXPECT_EQ(forms::MessageDlg("Again?", forms::DialogType::Confirmation, three, forms::mrYes), forms::mrAbort);
    EXPECT_EQ(forms::MessageDlg("Closed?", forms::DialogType::Confirmation, three, forms::mrYes), forms::mrCancel);
    EXPECT_TRUE(log.Has("Message box (Confirm) : No Archived Folder found \r\nReprocess?"));
    EXPECT_TRUE(log.Has("Message box answer : No"));
}

TEST_F(DialogsTest, NobodyToAnswerTakesTheDefaultElseTheFirstButton) {
    LogLines log;
    NoScript();
    // With no script and the offscreen platform nobody can answer, so each dialog below logs its
    // question and falls back.
    ASSERT_FALSE(forms::QtDialogs().CanShow());
    EXPECT_EQ(forms::MessageDlg("Move Session?", forms::DialogType::Confirmation,
                                {forms::mrYes, forms::mrNo, forms::mrAbort}, forms::mrNo),
              forms::mrNo);
    EXPECT_EQ(forms::MessageDlg("Calibration failed", forms::DialogType::Error, {forms::mrOk}), forms::mrOk);
    // No default is given, so the first button, mrYes, is the answer.
    EXPECT_EQ(forms::MessageDlg("Pick", forms::DialogType::Warning, {forms::mrYes, forms::mrNo}), forms::mrYes);
    EXPECT_TRUE(log.Has("Message box (Error) : Calibration failed"));
    // The input box gives back its default, the combo empties its value, and the file and folder
    // dialogs give nothing.
    EXPECT_EQ(forms::InputBox("Calibration", "Camera to calibrate (all = -1) : ", "-1"), "-1");
    std::string value = "stale";
    forms::InputCombo("Input Combo", "Choose a session", {"a", "b"}, value);
    EXPECT_EQ(value, "");
    EXPECT_FALSE(forms::OpenFileDialog("Open", "/tmp", "DetectInfo files", "FTPdetectinfo_*.txt"));
    EXPECT_FALSE(forms::FolderDialog("Select a directory to place the Archive Zip", "/tmp"));
    EXPECT_TRUE(log.Has("Input box (Calibration) : Camera to calibrate (all = -1) : "));
    EXPECT_TRUE(log.Has("Input combo (Input Combo) : Choose a session"));
}

TEST_F(DialogsTest, InputBoxCancelGivesTheDefaultAndAnEmptyAnswerIsText) {
    // The lines are used in order: 1001 answers the first box, the cancel makes the second return
    // its default 14, and the empty answer replaces 0.1 with empty text.
    UseScript("answer 1001\ncancel\nanswer\n");
    EXPECT_EQ(forms::InputBox("Calibration", "Camera to calibrate : ", ""), "1001");
    EXPECT_EQ(forms::InputBox("Create Zip Archive", "How many days to keep untouched : ", "14"), "14");
    EXPECT_EQ(forms::InputBox("Capture", "Duration to capture : ", "0.1"), "");
}

TEST_F(DialogsTest, InputComboOkAndCancel) {
    UseScript("answer 2019_04_22_22_01_12\ncancel\n");
    std::vector<std::string> sessions = {"2019_04_21_22_01_12", "2019_04_22_22_01_12"};
    std::string value;
    forms::InputCombo("Input Combo", "Choose a session", sessions, value);
    EXPECT_EQ(value, "2019_04_22_22_01_12");
    // The cancel empties the value that the first call chose.
    forms::InputCombo("Input Combo", "Choose a session", sessions, value);
    EXPECT_EQ(value, "");
}

TEST_F(DialogsTest, FileAndFolderDialogsTakePaths) {
    TempFolder folder("paths");
    std::ofstream((folder.Path() / "FTPdetectinfo_1.txt").string()) << "x";
    UseScript("answer " + (folder.Path() / "FTPdetectinfo_1.txt").string() + "\ncancel\nanswer " +
              folder.Path().string() + "\n");
    EXPECT_EQ(forms::OpenFileDialog("Open", folder.Path().string(), "DetectInfo files", "FTPdetectinfo_*.txt"),
              (folder.Path() / "FTPdetectinfo_1.txt").string());
    EXPECT_FALSE(forms::OpenFileDialog("Open", folder.Path().string(), "DetectInfo files", "FTPdetectinfo_*.txt"));
    // The folder answer is taken as given, whatever the start folder.
    EXPECT_EQ(forms::FolderDialog("Select", "/"), folder.Path().string());
}

TEST_F(DialogsTest, NotesEditorSavesCrLfOrClosesUnchanged) {
    TempFolder folder("notes");
    std::string path = (folder.Path() / "User_Notables_001001001002_2019.txt").string();
    std::ofstream(path, std::ios::binary) << "clouds after 2h\n";
    UseScript("answer meteor at 23:10\ncancel\n");
    forms::EditNotes(path);
    // The answer is added as a new line, and the whole file, including the old LF line, is written
    // with CR LF ends.
    EXPECT_EQ(ReadFile(path), "clouds after 2h\r\nmeteor at 23:10\r\n");
    forms::EditNotes(path);
    EXPECT_EQ(ReadFile(path), "clouds after 2h\r\nmeteor at 23:10\r\n");
    NoScript();
    LogLines log;
    // With nobody to answer, the editor logs that it closes and leaves the file as it was.
    forms::EditNotes(path);
    EXPECT_EQ(ReadFile(path), "clouds after 2h\r\nmeteor at 23:10\r\n");
    EXPECT_TRUE(log.Has("the notes editor closes unchanged"));
}

TEST_F(DialogsTest, ScriptWithoutAnAnswerEndsTheProgram) {
    EXPECT_EXIT(
        {
            StdoutToStderr();
            UseScript("save picture\n");
            forms::MessageDlg("Question?", forms::DialogType::Confirmation, {forms::mrYes, forms::mrNo});
        },
        ::testing::ExitedWithCode(97), "no answer or cancel");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            UseScript("answer Maybe\n");
            forms::MessageDlg("Question?", forms::DialogType::Confirmation, {forms::mrYes, forms::mrNo});
        },
        ::testing::ExitedWithCode(97), "no button");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            UseScript("answer x\n");
            forms::InputBox("a", "b", "c");
            forms::InputBox("a", "b", "c");
        },
        ::testing::ExitedWithCode(97), "ran out");
}

TEST_F(DialogsTest, InputComboIsLaidOutInDialogUnits) {
    forms::InputComboDialog built = forms::BuildInputComboDialog("Input Combo", "Choose a session", {"one", "two"});
    // cx and cy are the builder's base units: one dialog unit is cx/4 pixels wide and cy/8 high,
    // so with cx 8 the 180-unit dialog is 180*8/4 = 360 pixels wide.
    const int cx = built.cx, cy = built.cy;
    ASSERT_GT(cx, 0);
    ASSERT_GT(cy, 0);
    QDialog& dialog = *built.dialog;
    EXPECT_EQ(dialog.width(), 180 * cx / 4);
    auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x(), 8 * cx / 4);
    EXPECT_EQ(label->y(), 8 * cy / 8);
    EXPECT_LE(label->width(), 164 * cx / 4);
    EXPECT_EQ(built.list->x(), label->x());
    // The combo sits 5 plain pixels under the label, not dialog units.
    EXPECT_EQ(built.list->y(), label->y() + label->height() + 5);
    EXPECT_EQ(built.list->width(), 164 * cx / 4);
    EXPECT_FALSE(built.list->isEditable());
    EXPECT_EQ(built.list->currentText().toStdString(), "one");
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QPushButton* ok = buttons[0]->text() == "OK" ? buttons[0] : buttons[1];
    QPushButton* cancel = ok == buttons[0] ? buttons[1] : buttons[0];
    // OK starts 38 units in and 15 pixels below the combo, 50 units wide and 14 high; Cancel
    // follows at 92 units, which leaves 4 units between the buttons.
    EXPECT_EQ(ok->geometry(), QRect(38 * cx / 4, built.list->y() + built.list->height() + 15, 50 * cx / 4, 14 * cy / 8));
    EXPECT_EQ(cancel->x(), 92 * cx / 4);
    EXPECT_TRUE(ok->isDefault());
    // The dialog ends 13 pixels under the buttons.
    EXPECT_EQ(dialog.height(), ok->y() + ok->height() + 13);
}

// Qt takes the desktop's locale for the C library when it starts; a station in a
// decimal-comma locale must still write and read "1.5".
TEST_F(DialogsTest, DecimalCommaLocaleStillGivesPoints) {
    TempFolder folder("locale");
    // Builds a de_DE locale in the temporary folder so the test does not need one installed;
    // LOCPATH then points setlocale there.
    int made = os::RunAndWait("/usr/bin/localedef",
                              {"-i", "de_DE", "-f", "UTF-8", (folder.Path() / "de_DE.UTF-8").string()});
    if (made != 0 && !std::filesystem::exists(folder.Path() / "de_DE.UTF-8")) {
        GTEST_SKIP() << "localedef could not make a de_DE locale";
    }
    setenv("LOCPATH", folder.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // The locale is in effect, so printf writes a comma.
    EXPECT_STREQ(text, "1,5");
    // After UseDecimalPoint both printf and strtod must use the point again.
    forms::UseDecimalPoint();
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    // Resets the locale and LOCPATH so that later tests print points.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace
