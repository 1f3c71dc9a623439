// The Qt dialogs on the offscreen platform, answered by a timer that acts as the operator.
#include "platform/forms/qt_dialogs.h"

#include "platform/kit/input_script.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Waits for the modal file dialog to open, then lets `act` answer it.
void AnswerNextDialog(std::function<void(QFileDialog*)> act) {
    // A heap timer that deletes itself; it polls every 10 ms for the modal file dialog, which
    // opens only once the test's call enters its own event loop.
    auto* timer = new QTimer;
    // The lambda is not mutable, so the try count lives behind a shared pointer that it can
    // change.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Gives up after 500 tries, about five seconds, so a dialog that never opens ends the
        // polling without calling act.
        if (dialog == nullptr && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (dialog != nullptr) act(dialog);
    });
    timer->start(10);
}

class QtDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(forms::EnsureApplication(), nullptr);
        fs::create_directories(dir / "Cal");
        std::ofstream(dir / "FTPdetectinfo_000123.txt") << "x\n";
    }
    test_support::TempFolder temp;
    // Refers into temp, which is declared first and so is already built when dir is bound.
    const fs::path& dir = temp.Path();
    forms::QtDialogs qt;
};

// A request for an FTPdetectinfo file in the given folder, with a detection filter and an
// all-files filter.
common::console::Request FtpRequest(const fs::path& start) {
    common::console::Request request;
    request.title = "Navigate to and select the FTPdetectinfo file to process";
    request.filters = {{"FTP Detection Files (FTPdetectinfo*.txt)", {"FTPdetectinfo*.txt"}},
                       {"All Files (*.*)", {"*.*"}}};
    request.startFolder = start.string();
    return request;
}

}  // namespace

TEST(QtNameFilters, ShowEachLabelWithItsPatterns) {
    // A label that already ends in its patterns in parentheses keeps them, with *.* written as *;
    // any other label keeps its text and gets its patterns appended in parentheses,
    // space-separated, with *.* written as *.
    EXPECT_EQ(forms::QtNameFilters({{"FF Files (FF*.bin)", {"FF*.bin"}},
                                    {"All Files (*.*)", {"*.*"}},
                                    {"FF Camera 000123*.bin", {"FF_000123*.bin", "FF123*.bin"}},
                                    {"All Files *.*", {"*.*"}}}),
              (std::vector<std::string>{"FF Files (FF*.bin)", "All Files (*)",
                                        "FF Camera 000123*.bin (FF_000123*.bin FF123*.bin)",
                                        "All Files *.* (*)"}));
}

TEST_F(QtDialogsTest, OpenFileDialogReturnsTheChosenFile) {
    const fs::path file = dir / "FTPdetectinfo_000123.txt";
    QString title;
    QStringList filters;
    AnswerNextDialog([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dialog)->accept();  // public there, the file dialog's own runs
    });
    // Ask blocks in the modal dialog until the timer accepts it, then gives the selected file's
    // path.
    EXPECT_EQ(qt.Ask(FtpRequest(dir)), file.string());
    EXPECT_EQ(title.toStdString(), "Navigate to and select the FTPdetectinfo file to process");
    ASSERT_EQ(filters.size(), 2);
    // Only the first filter is checked word for word, since it needs no conversion.
    EXPECT_EQ(filters[0].toStdString(), "FTP Detection Files (FTPdetectinfo*.txt)");
}

TEST_F(QtDialogsTest, CancelGivesNothing) {
    AnswerNextDialog([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected dialog gives no value at all, not an empty path.
    EXPECT_EQ(qt.Ask(FtpRequest(dir)), std::nullopt);
}

TEST_F(QtDialogsTest, FolderDialogReturnsTheChosenFolder) {
    common::console::Request request;
    request.kind = common::console::Request::Kind::Folder;
    request.title = "Navigate to the Calibration files folder";
    request.startFolder = dir.string();
    bool foldersOnly = false;
    AnswerNextDialog([&](QFileDialog* dialog) {
        // A folder request opens the file dialog in directory mode.
        foldersOnly = dialog->fileMode() == QFileDialog::Directory;
        dialog->selectFile(QString::fromStdString((dir / "Cal").string()));
        static_cast<QDialog*>(dialog)->accept();  // public there, the file dialog's own runs
    });
    EXPECT_EQ(qt.Ask(request), (dir / "Cal").string());
    EXPECT_TRUE(foldersOnly);
}

TEST(QtDialogsRegistration, ProgramsLinkingTheFormsGetThemAndOffscreenStillCancels) {
    // Linking the forms registers QtDialogs as the console's GUI dialogs.
    ASSERT_NE(dynamic_cast<forms::QtDialogs*>(common::console::RegisteredGuiDialogs()), nullptr);
    // The tests run with QT_QPA_PLATFORM=offscreen: nobody can answer, so no dialog opens.
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_EQ(common::console::WhoAnswers(), common::console::Answerer::Nobody);
    std::string path = "old";
    // With nobody to answer, the browse puts the CANCEL marker in place of the old path.
    common::console::BrowseForFFfolder(path);
    EXPECT_EQ(path, "CANCEL");
}

TEST_F(QtDialogsTest, AnInputScriptAnswersEvenOffscreen) {
    const std::string ftp = (dir / "FTPdetectinfo_000123.txt").string();
    const kit::InputScript script = kit::InputScript::Parse(
        "answer " + (dir / "missing.txt").string() + "\nanswer " + ftp + "\nanswer\n", "dialogs");
    kit::SetActiveInputScript(&script);
    // An active script makes the script the answerer even on the offscreen platform.
    EXPECT_EQ(common::console::WhoAnswers(), common::console::Answerer::Script);
    std::string first = "old", second = "old";
    common::console::SelectFTPdetectinfoFile(first);   // a missing file is passed over for the next answer
    common::console::SelectFTPdetectinfoFile(second);  // an empty answer cancels
    // The script is a local, so it is cleared before it goes out of scope; after that nobody
    // answers again.
    kit::SetActiveInputScript(nullptr);
    EXPECT_EQ(first, ftp);
    EXPECT_EQ(second, "CANCEL");
    EXPECT_EQ(common::console::WhoAnswers(), common::console::Answerer::Nobody);
}
