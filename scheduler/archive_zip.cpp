// The archive of old submissions: each submission folder older than MaxDaysToKeep= days (and
// made more than a day ago) is zipped with its subfolders into
// <ArchivePath_base>/archived_SubmissionFiles/<folder>.zip (an existing zip of that name is
// added to), optionally without its captured FF files. Only once that zip has been read back
// whole is the folder deleted and are its uploaded zips moved to archived_Transmitted: a zip
// that fails its test (or cannot be written) leaves everything where it was.
//
// Without MaxDaysToKeep=, ArchivePath_base= or an existing archive root nothing is archived
// (one log line says why).
#include <cmath>
#include <filesystem>

#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "base/local_time.h"
#include "platform/zip/zip_archive.h"
#include "scheduler/archive_rules.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/file_times.h"
#include "scheduler/key_lookup.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/quiet_files.h"

namespace fs = std::filesystem;

namespace scheduler {

using station::WriteLogLine;

namespace {

// The zip of one folder, read back whole; false with the reason in why.
bool ZipAndTest(const std::string& base, const std::string& name, const std::string& zipPath, DuskwatchView& view,
                std::string& why) {
    view.SetCaption("Label3", "Compressing " + zipPath);
    view.SetVisible("Label3", true);
    view.SetVisible("AbProgressBar1", true);
    view.Repaint();
    const zipfile::Progress progress = [&view](double fraction) {
        view.SetProgress("AbProgressBar1", 0, 100, static_cast<int64_t>(fraction * 100.0));
        view.Repaint();
    };
    zipfile::ZipWriter zip;
    zip.SetProgress(progress);
    bool good = zip.OpenOrCreate(zipPath, &why) && zip.AddFilesRecursive(base, base + name, "*", &why) &&
                zip.Save(&why);
    if (good) {
        view.SetCaption("Label3", "Testing " + zipPath);
        view.Repaint();
        good = zipfile::TestZip(zipPath, &why, progress);
    }
    view.SetVisible("Label3", false);
    view.SetVisible("AbProgressBar1", false);
    view.Repaint();
    return good;
}

}  // namespace

void Duskwatch::ArchiveZipClick() {
    const std::string& station = state_.stationFolder;
    const std::string ini = IniPath();
    WriteLogLine("--------------- ArchiveZipClick -----------------");
    view_.SetCaption("Test", "Creating Archive");

    const std::string daysLine = KeyLineOrEmpty(ini, keys::kMaxDaysToKeep.key);
    WriteLogLine("Str_Line : " + daysLine);
    int64_t maxDays = 0;
    if (daysLine.empty() || !station::ParseWholeNumber(ArchiveKeyValue(daysLine), maxDays)) {
        WriteLogLine("Archive skipped : OrviGUI.ini has no whole number of days in a MaxDaysToKeep= line");
        return;
    }
    WriteLogLine("N_Days : " + std::to_string(maxDays));
    const std::string rootLine = KeyLineOrEmpty(ini, station::ini::kArchivePathBase.key);
    WriteLogLine("Str_Line : " + rootLine);
    std::string root = ArchiveKeyValue(rootLine);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    WriteLogLine("ArchiveFolder : " + root);
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) {
        WriteLogLine("Archive skipped : " +
                     (root.empty() ? std::string("OrviGUI.ini has no ArchivePath_base= folder")
                                   : "the archive folder " + root + " does not exist"));
        return;
    }
    const std::string zips = root + "/archived_SubmissionFiles";
    const std::string transmitted = root + "/archived_Transmitted";
    fs::create_directory(zips, ec);
    WriteLogLine("ArchiveFolder : " + root);
    fs::create_directory(transmitted, ec);
    const std::string deleteLine = KeyLineOrEmpty(ini, keys::kDeleteBinFiles.key);
    WriteLogLine("Str_Line : " + deleteLine);
    const bool deleteBins = ArchiveKeyValue(deleteLine) == "delete";

    const std::string base = station + "SubmissionFiles/";
    const long double now = LocalDateTimeFromUnix(NowUnixSeconds());
    const auto today = static_cast<int64_t>(std::floor(now));
    const CreationTimeProvider created = creationTime_ ? creationTime_ : CreationTimeProvider(FileCreationTimeLocal);

    std::vector<std::string> folders;
    station::ListSubfolders(base, folders);
    ArchiveDate date;
    for (const std::string& name : folders) {
        TakeSubmissionFolderDate(name, date);
        const std::string folder = base + name;
        if (!OldEnoughToArchive(date, today, maxDays, created(folder), now)) continue;
        if (deleteBins) {
            view_.SetCaption("Test", "Removing Captured BIN files");
            DeleteFilesMatchingPattern(folder + "/CapturedFiles/" + date.sessionName, "*.bin");
            DeleteFilesMatchingPattern(folder + "/CapturedFiles/" + date.sessionName, "*.bad");
        }
        view_.SetCaption("Test", "Creating ZipFile");
        const std::string zipPath = zips + "/" + name + ".zip";
        std::string why;
        if (!ZipAndTest(base, name, zipPath, view_, why)) {
            WriteLogLine("Archive zip failed, " + folder + " kept : " + why);
            continue;
        }
        fs::remove_all(folder, ec);
        if (ec) WriteLogLine("Archive delete failed : " + folder + " : " + ec.message());
        // A folder name that is itself a mask would take other folders' zips along.
        if (name.find_first_of("*?") == std::string::npos)
            MoveFilesQuiet(station + "Transmitted/" + name + "_??.zip", transmitted);
    }
}

}  // namespace scheduler
