// The pieces of the submission's packaging: its paths, its folders, the copies into FTP/ and
// the automatic notes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/text/text_lines.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/zip_serial.h"
#include "base/listing.h"
#include "scheduler/quiet_files.h"
#include "scheduler/shell_items.h"
#include "scheduler/submission.h"

namespace fs = std::filesystem;

namespace scheduler {

std::string CameraText(int32_t camera) {
    char text[32];
    std::snprintf(text, sizeof text, "%06d", static_cast<int>(camera));
    return text;
}

SubmissionPaths MakeSubmissionPaths(const std::string& station, const std::string& sessionName,
                                    const std::string& camera) {
    SubmissionPaths p;
    p.station = station;
    p.sessionName = sessionName;
    p.camera = camera;
    p.captured = station + "CapturedFiles/" + sessionName;
    p.archived = station + "ArchivedFiles/" + sessionName;
    p.name = station::SubmissionName(sessionName, camera);
    p.folder = station + "SubmissionFiles/" + p.name;
    p.ftp = p.folder + "/FTP/";
    p.autoNotes = p.ftp + "Auto_Notables_" + camera + sessionName + ".txt";
    return p;
}

void MakeSubmissionFolder(const std::string& folder, const std::string& okText, const std::string& failText) {
    std::error_code ec;
    // A folder that is there already (a second submission of the session) is reported, as the
    // station always did, and used.
    if (fs::create_directory(folder, ec)) {
        station::WriteLogLine(okText);
    } else {
        station::WriteLogLine(failText + std::to_string(ec ? ec.value() : EEXIST));
    }
}

bool CopyIntoFtp(const std::string& source, const SubmissionPaths& paths, std::string* failure) {
    try {
        return ShellCopyItem(source, paths.ftp);
    } catch (const std::exception&) {
        // The plain copy, which skips a missing source and reports a copy that fails.
        return SchedulerCopyFiles(source, paths.folder + "/FTP", failure);
    }
}

std::vector<std::string> UnzippedSubmissions(const std::string& station, const std::string& except) {
    std::vector<std::string> names;
    const std::string base = station + "SubmissionFiles/";
    for (const os::FolderEntry& entry : os::ListFolder(base, "*", os::ListWhat::Folders)) {
        const std::string& name = entry.name;
        if (name == except || name.find_first_of("*?") != std::string::npos) continue;
        const std::string folder = base + name;
        // Packaged: its captured session moved in, with files; and something to send.
        bool packaged = false;
        for (const os::FolderEntry& session : os::ListFolder(folder + "/CapturedFiles", "*", os::ListWhat::Folders))
            packaged = packaged || !station::DirectoryIsEmpty(folder + "/CapturedFiles/" + session.name);
        if (!packaged || station::DirectoryIsEmpty(folder + "/FTP")) continue;
        if (!os::ListFolder(station + "Submitted/", name + "_*.zip", os::ListWhat::Files).empty() ||
            !os::ListFolder(station + "Transmitted/", name + "_*.zip", os::ListWhat::Files).empty()) {
            continue;
        }
        names.push_back(name);
    }
    return names;
}

std::string CalFileNameOfLine(const std::string& calLine) {
    std::string name = common::text::TrimLeft(common::text::TrimRight(calLine));
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
    return name;
}

bool AppendNotes(const std::string& file, const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& line : notes) text += line + "\r\n";
    // O_NOFOLLOW: a link planted in the submission's FTP folder is not written through.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace scheduler
