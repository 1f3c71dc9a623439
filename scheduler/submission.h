#pragma once
// The submission of a night's session, as the scheduler makes it without an operator:
//
//   <station>SubmissionFiles/<SubmissionName>/   the submission folder
//       FTP/            what is zipped and sent: the detection file, the CAL files it names,
//                       CameraTimeOffsets.txt, the operator's notes, the extra FF files when
//                       asked for, and the automatic notes when nothing else came
//       Logs/           the night's log, which goes on being written there
//       CapturedFiles/<session>/, ArchivedFiles/<session>/   the session folders, moved
//   <station>Submitted/<SubmissionName>_<serial>.zip          the zip, until the server's copy
//   <station>Transmitted/                                     matches it
//
// Folders move by rename; across file systems file by file, removing only what arrived.
//
// What cannot be sent is mailed to the operator ("Orvi <camera> Submission not sent") and left
// for a later night: a file that cannot be copied into FTP/ stops the packaging before the
// session folders move (FTP/ is removed, the session stays under CapturedFiles/ and a later
// night processes it again); a zip that cannot be written is removed and nothing is uploaded
// (the submission folder keeps all, and a later night's submission zips it and sends it with
// its own); a zip the server did not take whole waits in Submitted/ for the next upload.
#include <string>
#include <vector>

#include "lib/station/ftp_upload.h"
#include "scheduler/duskwatch_view.h"

namespace scheduler {

struct SubmissionPaths {
    std::string station;      // ends with '/'
    std::string sessionName;
    std::string camera;       // the session's first camera, six digits
    std::string captured;     // <station>CapturedFiles/<session>
    std::string archived;     // <station>ArchivedFiles/<session>
    std::string name;         // SubmissionName
    std::string folder;       // <station>SubmissionFiles/<SubmissionName>
    std::string ftp;          // folder + "/FTP/"
    std::string autoNotes;    // ftp + "Auto_Notables_" + camera + session + ".txt"
};

SubmissionPaths MakeSubmissionPaths(const std::string& station, const std::string& sessionName,
                                    const std::string& camera);

// The six-digit text of a camera number.
std::string CameraText(int32_t camera);

// Makes a folder of the submission, logging okText or failText + the system's error code.
void MakeSubmissionFolder(const std::string& folder, const std::string& okText, const std::string& failText);

// Copies a file (a mask allowed) into the FTP folder; a missing source is skipped silently. A
// copy that fails (a full disk) leaves no partial file in FTP/ and gives false, with the file
// and the reason in *failure.
bool CopyIntoFtp(const std::string& source, const SubmissionPaths& paths, std::string* failure);

// The submission folders of earlier nights that were packaged (their captured session moved
// in, not empty) and have files in FTP/, but of which no zip is in Submitted/ or Transmitted/
// (a zip that could not be made on a full disk), by name; `except` (tonight's) left out.
std::vector<std::string> UnzippedSubmissions(const std::string& station, const std::string& except);

// A CAL line of the detection file as the bare CAL file name it names: trimmed; empty when it
// holds a folder part or is no name at all (it must never lead out of the Cal folder).
std::string CalFileNameOfLine(const std::string& calLine);

// Moves a session folder (kind "CapturedFiles" or "ArchivedFiles") into the submission
// folder's folder of that kind, retrying as the night has always retried, with its log lines.
// retryAgain adds the captured folder's last round (one more folder move and a second
// run-time move).
void MoveSessionFolder(const std::string& kind, const std::string& session, const std::string& submissionFolder,
                       bool retryAgain);

// The upload of the new zip and of the zips earlier nights left in Submitted/, through the
// window's upload label and progress bar. keyLine is the scheduler's key lookup.
// An empty zipPath sends only the zips waiting in Submitted/.
station::UploadOutcome UploadZip(const std::string& station, const std::string& zipPath, DuskwatchView& view,
                                        const station::KeyLineLookup& keyLine);

// The lines of the automatic notes file: appended (the file made when missing), CR LF.
bool AppendNotes(const std::string& file, const std::vector<std::string>& notes);

}  // namespace scheduler
