/*
 * Derives the session's output paths from the FF folder, the detection file's name and the
 * calibration folder. BuildSessionPaths checks the base folder, the session name and the output
 * names in turn, giving an error message for the first that fails. It then fills SessionPaths and
 * refuses any output path that is the detection file itself.
 */
#include "confirmation/trackvet/session_paths.h"

#include <filesystem>

#include "common/text/path_utils.h"

using common::text::AppendBackslash;

namespace trackvet {

namespace fs = std::filesystem;

std::optional<std::string> BaseFolder(const std::string& ffFolder) {
    for (const auto& [word, letter] : {std::pair<const char*, char>{"ArchivedFiles", 'A'},
                                       std::pair<const char*, char>{"CapturedFiles", 'C'}}) {
        const size_t at = ffFolder.find(word);
        // The word's first letter must be the last such letter in the folder. For example,
        // "D:/X/CapturedFiles/S1/" has no later 'C', so the base is "D:/X/" ended by
        // AppendBackslash.
        if (at != std::string::npos && ffFolder.rfind(letter) == at) {
            std::string base = ffFolder.substr(0, at);
            AppendBackslash(base);
            return base;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SessionName(const std::string& ffFolder) {
    std::string f = ffFolder;
    while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    const size_t slash = f.find_last_of("/\\");
    std::string name = slash == std::string::npos ? f : f.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<OutputNames> OutputNamesFor(const std::string& detectionPath) {
    const std::string name = fs::path(detectionPath).filename().string();
    // Names start at "FTPdetectinfo": "X_FTPdetectinfo_S1.txt" gives "FTPdetectinfo_S1.txt",
    // "FTPrejectinfo_S1.txt" and "User_Notables_S1.txt", where the last replaces the 13-character
    // prefix.
    const size_t at = name.find("FTPdetectinfo");
    if (at == std::string::npos) return std::nullopt;
    OutputNames out;
    out.confirmed = name.substr(at);
    out.rejected = out.confirmed;
    out.rejected.replace(out.rejected.find("det"), 3, "rej");
    out.notes = out.confirmed;
    out.notes.replace(0, 13, "User_Notables");
    return out;
}

namespace {

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Existing files are compared by identity, so links and aliases match. Otherwise the weakly
    // canonical paths are compared. Errors go to ec instead of throwing.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

bool BuildSessionPaths(const std::string& detectionPath, const std::string& ffFolder,
                       const std::string& calFolder, SessionPaths& paths, std::string* error) {
    const std::optional<std::string> base = BaseFolder(ffFolder);
    if (!base) {
        *error = " Could not extract the pathname from " + ffFolder +
                 " \n Program was looking for ArchivedFiles or CapturedFiles string";
        return false;
    }
    const std::optional<std::string> session = SessionName(ffFolder);
    if (!session) {
        *error = " ERROR: the FF folder " + ffFolder + " names no session folder";
        return false;
    }
    const std::optional<OutputNames> names = OutputNamesFor(detectionPath);
    if (!names) {
        *error = " ERROR: the detection file name " + detectionPath +
                 " does not hold \"FTPdetectinfo\", so no output names can be made from it";
        return false;
    }
    paths.base = *base;
    paths.sessionName = *session;
    paths.confirmedFolder = paths.base + "ConfirmedFiles/" + paths.sessionName + "/";
    paths.sitesPath = calFolder + "CameraSites.txt";
    paths.jpegFolder = paths.confirmedFolder + "JPEGs/";
    paths.movieFolder = paths.confirmedFolder + "Movies/";
    paths.confirmedPath = paths.confirmedFolder + names->confirmed;
    paths.rejectedPath = paths.confirmedFolder + names->rejected;
    paths.notesPath = paths.confirmedFolder + names->notes;
    paths.radiantPath = paths.confirmedFolder + "RadiantAssoc.txt";
    // Checked before any output opens. Create opens these files for writing and would truncate the
    // detection file while it is read.
    for (const std::string& out :
         {paths.confirmedPath, paths.rejectedPath, paths.notesPath, paths.radiantPath}) {
        if (SamePath(detectionPath, out)) {
            *error = " ERROR: the detection file " + detectionPath +
                     " lies where an output file is written (" + out +
                     "); it would be truncated while read";
            return false;
        }
    }
    return true;
}

}  // namespace trackvet
