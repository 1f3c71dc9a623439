/*
 * Shows an FF file's maximum-pixel plane, with its file name written at the top left, in a window
 * until a key, and picks the night's detection file for a path given as a file or a folder.
 * Loading is the only check on the FF file; a failed load ends with kExitNothingToShow and its
 * reason.
 */
#include "tests/standins/viewers/still_view.h"

#include <filesystem>

#include "base/console.h"
#include "base/listing.h"
#include "lib/confirmation/ff_view.h"
#include "platform/kit/image.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "tests/standins/viewers/viewer_run.h"

namespace standin_viewers {

namespace fs = std::filesystem;

int ShowFFFile(const std::string& title, const std::string& path) {
    confirmation::FFView ff;
    std::string why;
    if (!ff.Load(path, false, 0, 0, &why)) {
        os::ConsoleWrite(" " + title + ": " + why + ": nothing to show\n");
        return kExitNothingToShow;
    }
    kit::Window window(ff.Cols(), ff.Rows(), 0, 0);
    window.ChangeTitle(title);
    window.DrawImage(kit::Image::FromGrey(ff.MaxPixel(), ff.Cols(), ff.Rows()), 0, 0);
    window.SetPen(kit::Colour{255, 255, 255});
    window.DrawString(10, 10, fs::path(path).filename().string());
    window.BringToFront();
    os::ConsoleWrite(" " + title + ": showing " + path + "; any key closes the window\n");
    kit::GetKey();
    return 0;
}

std::string NightDetectionFile(const std::string& fileOrFolder) {
    std::error_code ec;
    // A path that is neither a folder nor a regular file, including one that does not exist, gives
    // empty.
    if (!fs::is_directory(fileOrFolder, ec)) return fs::is_regular_file(fileOrFolder, ec) ? fileOrFolder : "";
    std::string folder = fileOrFolder;
    if (folder.back() != '/') folder += '/';
    std::string found;
    // The last matching name in listing order wins, any name containing "Subset" is passed over,
    // and no match leaves the result empty.
    for (const os::FolderEntry& entry : os::ListFolder(folder, "FTPdetectinfo_*.txt", os::ListWhat::Files))
        if (entry.name.find("Subset") == std::string::npos) found = folder + entry.name;
    return found;
}

}  // namespace standin_viewers
