#pragma once
// Sending a zip to the network's FTP server so that it counts as sent only when the copy on
// the server is byte for byte the station's: upload, download back into Submitted/download.zip,
// compare the MD5 digests, and only then move the zip to Transmitted/. Zips left in Submitted/
// by earlier failures are retried the same way. Both window programs use this routine; what
// differs between them is in UploadOptions.
//
// The log lines, in order, for one zip:
//   Str_Line : ftpsite=...            (each key line looked up; the password line masked:
//   Str_Line : ftpuser=...             "Str_Line : ftppassword=********")
//   Str_Line : ftppassword=********
//   Str_Line : ftpdir=...
//   File on FTP : <name>
//   MD5_ori : <digest>
//   MD5_Down : <digest>               (empty when no copy came back)
//   FTP upload succes                 (then the move) or "MD5 check failed"
//   <name> was sent and verified but not moved to Transmitted (<why>)
//                                     (only when the move fails: the zip stays in Submitted/
//                                     and goes again with the next leftover round)
// An FTP failure is logged "FTP Upload Error:" + curl's message and shown; the zip stays in
// Submitted/ for the next round. The leftover round logs "LeftOver Submission : " + name
// before each zip.
//
// Nothing here ever throws for a network or file failure, so the caller always goes on (the
// controller to its mail, the scheduler to its archive).
#include <functional>
#include <string>
#include <vector>

#include "lib/station/ftp_progress.h"
#include "lib/station/key_lines.h"

namespace station {

struct UploadOptions {
    // The OrviGUI.ini line of a key (controller: FindLineInFile; scheduler: its own lookup).
    KeyLineLookup findLine;
    // The status texts ("Uploading to FTP", "MD5 check", "MD5 check ok", "Uploadingen previous
    // sessions to FTP"); the controller shows them in its status label. None: not shown.
    std::function<void(const std::string&)> status;
    // Shows a failure to the operator (the controller's message box). None: only logged.
    std::function<void(const std::string&)> showError;
    // The progress handlers and their controls (the scheduler's Label3 and ProgressBar1).
    // None: no progress is shown.
    const FtpProgressDisplay* progress = nullptr;
    // Called about every 50 ms while a request waits on the server (the log-in, each transfer),
    // also while the server is silent, so a window stays drawn and answers while a zip goes up
    // (the controller handles its pending events; its buttons are disabled meanwhile).
    std::function<void()> pumpEvents;
    // Moves a verified zip into the folder; 0 when it moved. The controller's MoveFiles
    // (logged "Result Move Files: ") when none is given; the scheduler's quiet move.
    std::function<int(const std::string& file, const std::string& folder)> moveFile;
    double connectTimeoutS = 30;  // to reach and log in to the server
    double stallLimitS = 120;     // without progress or an answer: a failure
};

struct UploadOutcome {
    bool setUp = false;        // the keys were there and the server took the login
    bool sent = false;         // the new zip came back identical (the server holds it whole)
    bool verified = false;     // ... and it moved to Transmitted/
    int leftoversTried = 0;
    int leftoversVerified = 0;
    std::vector<std::string> errors;    // each transfer or check failure's text, as logged
    std::vector<std::string> notMoved;  // each zip sent and verified that could not be moved, as logged
};

// The whole protocol for the new zip at zipPath (in <station>Submitted/), then the leftover
// round. station ends with '/'.
UploadOutcome UploadSubmission(const std::string& station, const std::string& zipPath,
                               const UploadOptions& options);

// Only the leftover round: every zip waiting in Submitted/.
UploadOutcome UploadLeftovers(const std::string& station, const UploadOptions& options);

// The zips of Submitted/ a leftover round sends: regular files matching "*.zip", never the
// check file download.zip, sorted by name ignoring case.
std::vector<std::string> LeftoverZips(const std::string& submittedFolder);

}  // namespace station
