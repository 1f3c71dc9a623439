// A session folder into the submission: the item move, the folder move as a fallback, and the
// rounds that the night has always made before it gives up on a folder. What is left stays in
// place and is found again by the next night run.
#include <filesystem>
#include <stdexcept>

#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "scheduler/folder_move.h"
#include "scheduler/quiet_files.h"
#include "scheduler/shell_items.h"
#include "scheduler/state.h"
#include "scheduler/submission.h"

namespace fs = std::filesystem;

namespace scheduler {
namespace {

bool Exists(const std::string& folder) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder, ec));
}

void RemoveWhenEmpty(const std::string& folder) {
    if (station::DirectoryIsEmpty(folder)) {
        std::error_code ignored;
        fs::remove(folder, ignored);
    }
}

// The run time's folder move; when it fails, an empty folder is removed and a full one copied
// (what arrived stays at both places, nothing is lost).
void RunTimeMove(const std::string& session, const std::string& target, const std::string& intoFolder,
                 bool copyWhenFailed) {
    std::string why;
    if (MoveFolderTree(session, target, &why)) return;
    station::WriteLogLine("Folder move failed : " + why);
    if (!copyWhenFailed) {
        RemoveWhenEmpty(session);
        return;
    }
    if (station::DirectoryIsEmpty(session)) {
        RemoveWhenEmpty(session);
    } else {
        CopyFolderQuiet(session, intoFolder);
        RemoveWhenEmpty(session);
    }
}

}  // namespace

void MoveSessionFolder(const std::string& kind, const std::string& session, const std::string& submissionFolder,
                       bool retryAgain) {
    const std::string intoFolder = submissionFolder + "/" + kind + "/";
    const std::string target = intoFolder + SessionNameOf(session);
    const std::string failed = kind + " move to Submission : " + session + " :  failed ";
    const std::string moved = kind + " moved to Submission OK :" + session;
    try {
        ShellMoveItem(session + "/", intoFolder);
    } catch (const std::exception& e) {
        station::WriteLogLine("ShellMoveItem : " + std::string(e.what()));
        station::MoveFolder(session, target);
    }
    if (!Exists(session)) {
        station::WriteLogLine(moved);
        return;
    }
    station::WriteLogLine(failed);
    RunTimeMove(session, target, intoFolder, retryAgain);
    if (retryAgain && Exists(session)) {
        RemoveWhenEmpty(session);
        if (Exists(session)) station::MoveFolder(session, target);
        if (Exists(session)) {
            station::WriteLogLine(failed);
            RunTimeMove(session, target, intoFolder, false);
        }
    }
    if (!Exists(session)) station::WriteLogLine(moved);
}

}  // namespace scheduler
