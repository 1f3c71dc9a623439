#pragma once
// Where a confirmation writes: the session's folder below "ConfirmedFiles", found from the FF
// folder of the detection file, and the names of the output files, from the detection file's.
#include <optional>
#include <string>

namespace trackvet {

struct SessionPaths {
    std::string base;             // the folder holding ArchivedFiles or CapturedFiles, '/'-ended
    std::string sessionName;      // the FF folder's last component
    std::string confirmedFolder;  // base + "ConfirmedFiles/" + session + "/"
    std::string sitesPath;        // CAL folder + "CameraSites.txt"
    std::string jpegFolder;       // confirmed folder + "JPEGs/"
    std::string movieFolder;      // confirmed folder + "Movies/"
    std::string confirmedPath, rejectedPath, notesPath, radiantPath;
};

// The base folder: the text before "ArchivedFiles" when the FF folder's last 'A' begins the
// first "ArchivedFiles", else the same with "CapturedFiles" and 'C'; nothing when neither holds.
std::optional<std::string> BaseFolder(const std::string& ffFolder);

// The session name: the FF folder's last component; nothing when it is empty, "." or "..".
std::optional<std::string> SessionName(const std::string& ffFolder);

// The output file names from the detection file's name (from "FTPdetectinfo" on): the confirmed
// file, the rejected one ("det" -> "rej") and the notes ("FTPdetectinfo" -> "User_Notables").
// Nothing when the name holds no "FTPdetectinfo".
struct OutputNames {
    std::string confirmed, rejected, notes;
};
std::optional<OutputNames> OutputNamesFor(const std::string& detectionPath);

// Everything above together; false with the message to print in *error.
bool BuildSessionPaths(const std::string& detectionPath, const std::string& ffFolder,
                       const std::string& calFolder, SessionPaths& paths, std::string* error);

}  // namespace trackvet
