// Opens one of the suite's dialogs, as a program does when an argument is missing, and prints
// the resulting path: the dialog tests run it with different kinds of stdin.
//   dialog_probe cal|ff-folder|ff-file|camera|ftp [initial path [then-prompt]]
// With then-prompt it next asks a console prompt, as ffsheet asks its numbers after the dialog.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/console/dialogs.h"
#include "base/console.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string path = argc > 2 ? argv[2] : "";
    const char* which = argv[1];
    if (std::strcmp(which, "cal") == 0) common::console::BrowseForCALfolder(path);
    else if (std::strcmp(which, "ff-folder") == 0) common::console::BrowseForFFfolder(path);
    else if (std::strcmp(which, "ff-file") == 0) common::console::SelectFFfile(path);
    else if (std::strcmp(which, "camera") == 0) common::console::SelectFFfileForCamera(123, path);
    else if (std::strcmp(which, "ftp") == 0) common::console::SelectFTPdetectinfoFile(path);
    else return 2;
    std::printf("RESULT=%s\n", path.c_str());
    if (argc > 3 && std::strcmp(argv[3], "then-prompt") == 0) {
        const auto next = os::PromptLine(" Enter the first number: ");
        std::printf("NEXT=%s\n", next ? next->c_str() : "(none)");
    }
    return 0;
}
