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
    if (controller::DirectoryIsEmpty(folder)) {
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
    controller::WriteLogLine("Folder move failed : " + why);
    if (!copyWhenFailed) {
        RemoveWhenEmpty(session);
        return;
    }
    if (controller::DirectoryIsEmpty(session)) {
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
        controller::WriteLogLine("ShellMoveItem : " + std::string(e.what()));
        controller::MoveFolder(session, target);
    }
    if (!Exists(session)) {
        controller::WriteLogLine(moved);
        return;
    }
    controller::WriteLogLine(failed);
    RunTimeMove(session, target, intoFolder, retryAgain);
    if (retryAgain && Exists(session)) {
        RemoveWhenEmpty(session);
        if (Exists(session)) controller::MoveFolder(session, target);
        if (Exists(session)) {
            controller::WriteLogLine(failed);
            RunTimeMove(session, target, intoFolder, false);
        }
    }
    if (!Exists(session)) controller::WriteLogLine(moved);
}

}  // namespace scheduler
