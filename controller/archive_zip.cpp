// " Archive Old Sessions": submissions older than a number of days are zipped into the archive
// folder, then removed, and their transmitted zips moved along.
#include <filesystem>
#include <sstream>

#include "common/astro/calendar_date.h"
#include "controller/capture_arguments.h"
#include "controller/name_times.h"
#include "controller/orvi_gui.h"
#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "lib/station/text_keys.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"
#include "base/local_time.h"
#include "platform/zip/zip_archive.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

// The days to keep: asked until the answer is a whole number of at least 0 (Cancel gives 14).
bool AskDaysToKeep(int64_t& days) {
    for (;;) {
        const std::string answer = forms::InputBox("Create Zip Archive", "How many days to keep untouched : ", "14");
        WriteLogLine("N_Days : " + answer);
        // An answer such as "ten" or "-3" is logged and asked again.
        if (station::ParseWholeNumber(answer, days) && days >= 0) return true;
        WriteLogLine("N_Days : " + answer + " is no whole number of days (0 or more)");
        // With nobody to answer, asking again would repeat for ever, so the click ends here.
        if (!forms::SomeoneAnswers()) return false;
    }
}

// The date of a submission folder's name (its first three "_"-parts); false when they are no
// date.
bool FolderDate(const std::vector<std::string>& parts, int64_t& days) {
    int64_t year = 0, month = 0, day = 0;
    if (parts.size() < 3 || !station::ParseWholeNumber(parts[0], year) ||
        !station::ParseWholeNumber(parts[1], month) || !station::ParseWholeNumber(parts[2], day)) {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) return false;
    // Day numbers make a folder's age a plain difference from today's number.
    days = common::astro::DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    return true;
}

}  // namespace

void OrviGui::ArchiveZipClick() {
    const std::string station = Station();
    WriteLogLine("--------------- ArchiveZipClick -----------------");
    form_.SetText("ProgramStatus", "Creating Archive");
    int64_t keepDays = 14;
    if (!AskDaysToKeep(keepDays)) return;

    // The archive root: OrviGUI.ini's, else the base folder; the operator may choose another.
    std::string line;
    if (os::FileExists(station + "OrviGUI.ini")) {
        line = station::LastKeyLine(station + "OrviGUI.ini", station::ini::kArchivePathBase);
    }
    WriteLogLine("PathString OrviGUI : " + line);
    std::string root;
    // Takes the text after the first '=' up to any further '='. Trailing spaces and slashes are
    // then stripped, so "key=/data/arch/ " gives "/data/arch".
    if (size_t equals = line.find('='); equals != std::string::npos) {
        root = line.substr(equals + 1);
        root = root.substr(0, root.find('='));
        while (!root.empty() && (root.back() == ' ' || root.back() == '\\' || root.back() == '/')) root.pop_back();
    }
    WriteLogLine("ArchiveFolder OrviGUI : " + root);
    if (root.empty() || !os::FolderExists(root)) root = BaseFolder(state_.stationFolder);
    // A cancelled dialog keeps root; a chosen folder loses its trailing '/' but a lone "/" stays.
    if (std::optional<std::string> chosen = forms::FolderDialog("Select a directory to place the Archive Zip", root)) {
        root = *chosen;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
    }
    // The final choice is stored only when OrviGUI.ini already exists.
    if (os::FileExists(station + "OrviGUI.ini")) station::UpdateKeyInFile(station + "OrviGUI.ini", "ArchivePath", root);

    const std::string archived = root + "/archived_SubmissionFiles";
    os::MakeFolders(archived);
    WriteLogLine("ArchiveFolder : " + root);
    os::MakeFolders(root + "/archived_Transmitted");
    // Asked once and applied to every submission archived in this click.
    state_.Reply = forms::MessageDlg("Remove captured video files for submission sessions to archive ?",
                                     forms::DialogType::Confirmation, {forms::mrYes, forms::mrNo});

    const os::LocalTime now = os::LocalTimeNow();
    const int64_t today = common::astro::DaysFromCivil(now.year, now.month, now.day);
    std::vector<std::string> folders;
    station::ListSubfolders(station + "SubmissionFiles", folders);
    int archivedCount = 0, failedCount = 0;
    for (const std::string& d : folders) {
        std::vector<std::string> parts;
        std::istringstream split(d);
        for (std::string part; std::getline(split, part, '_');) parts.push_back(part);
        std::string session = d;
        // A seven-part name drops its fourth part to give the session name used under
        // CapturedFiles, so a_b_c_d_e_f_g becomes a_b_c_e_f_g.
        if (parts.size() == 7) {
            session = parts[0] + "_" + parts[1] + "_" + parts[2] + "_" + parts[4] + "_" + parts[5] + "_" + parts[6];
        }
        WriteLogLine("Str_Session : " + session);
        int64_t date = 0;
        if (!FolderDate(parts, date)) {
            WriteLogLine("Skipped : " + d + " holds no date YYYY_MM_DD");
            continue;
        }
        // With keepDays 14, a folder 14 days old is kept and one 15 days old is archived. A folder
        // dated after today has a negative age and is kept as well.
        if (today - date <= keepDays) continue;

        const std::string folder = station + "SubmissionFiles/" + d;
        if (state_.Reply == forms::mrYes) {
            WriteLogLine("Removing Captured BIN files : ");
            form_.SetText("ProgramStatus", "Removing Captured BIN files");
            station::DeleteFilesByMask(folder + "/CapturedFiles/" + session, "*.bin");
        }
        form_.SetText("ProgramStatus", "Creating archive ZipFile " + session);
        const std::string zipName = archived + "/" + d + ".zip";
        form_.SetText("Label3", "Compressing " + zipName);
        form_.SetVisible("Label3", true);
        form_.SetVisible("AbProgressBar1", true);
        WriteLogLine("Zip.fileName : " + zipName);
        std::string error;
        bool saved = false;
        {
            zipfile::ZipWriter zip;
            // Each step runs only if the one before succeeded, and error holds the first failure.
            saved = zip.Create(zipName, &error) && zip.AddFilesRecursive(station + "SubmissionFiles", folder, "*", &error) &&
                    zip.Save(&error);
        }
        const bool tested = saved && zipfile::TestZip(zipName, &error);
        form_.SetVisible("Label3", false);
        form_.SetVisible("AbProgressBar1", false);
        // The submission goes only once its zip is written and reads back whole.
        if (!tested) {
            const std::string text = "Archive of " + d + " failed, the folder is kept : " + error;
            WriteLogLine(text);
            forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
            ++failedCount;
            continue;
        }
        ++archivedCount;
        std::error_code ec;
        // A failed removal is only logged; the folder still counts as archived.
        std::filesystem::remove_all(folder, ec);
        if (ec) WriteLogLine("Delete failed : " + folder + " : " + ec.message());
        // Zips in Transmitted named after d with a two-character suffix move to
        // archived_Transmitted.
        station::MoveFiles(station + "Transmitted/" + d + "_??.zip", root + "/archived_Transmitted");
    }
    // The status says what was done, also when there was nothing to do.
    std::string status;
    // This status covers the case where no folder was both dated and old enough.
    if (archivedCount == 0 && failedCount == 0) {
        status = "Nothing to archive : no submission older than " + std::to_string(keepDays) + " days";
    } else {
        status = "Creating archive ZipFile(s) done : " + std::to_string(archivedCount) + " archived";
        if (failedCount > 0) status += ", " + std::to_string(failedCount) + " failed and kept (see the log)";
    }
    WriteLogLine(status);
    form_.SetText("ProgramStatus", status);
}

}  // namespace orvigui
