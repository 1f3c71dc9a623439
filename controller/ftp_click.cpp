// The FTP button: zip the selected submission's FTP folder, upload it and check it by
// downloading it back (lib/station/ftp_upload.h), retry earlier zips, then mail the
// operator's notes (Button1Click). Each failure is logged and shown, the zip stays in
// Submitted/ for the next press, and the handler always goes on to the mail.
//
// During the zip, the transfers and the mail the window's pending events are handled between
// the waits on the network (every 50 ms at most, also while a server is silent), so the window
// stays drawn and answers; the form keeps its buttons disabled while a handler runs. No
// progress controls are driven here.
#include <QCoreApplication>

#include "controller/orvi_gui.h"
#include "lib/station/ftp_upload.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/notes_mail.h"
#include "lib/station/submission_zip.h"
#include "lib/station/zip_serial.h"
#include "platform/forms/message_dialogs.h"
#include "base/files.h"

namespace orvigui {

using station::WriteLogLine;

namespace {

void HandlePendingEvents() { QCoreApplication::processEvents(); }

// True when the submission's FTP folder holds its detection file.
bool HoldsDetectionFile(const std::string& ftpFolder) {
    std::vector<std::string> files;
    station::ListFiles(files, ftpFolder, "FTPdetectinfo_*.txt");
    return !files.empty();
}

}  // namespace

void OrviGui::FTPClick() {
    WriteLogLine("-------------------FTPClick--------------");
    const std::string station = state_.stationFolder + "/";
    // Only a packaged session is zipped; with none, the earlier zips are still sent.
    const std::string problem = PackagedSessionProblem();
    if (SessionNameProblem().empty()) {
        state_.CapturedSession = station + "CapturedFiles/" + state_.Str_Session;
        state_.ArchivedSession = station + "ArchivedFiles/" + state_.Str_Session;
        state_.ConfirmedSession = station + "ConfirmedFiles/" + state_.Str_Session;
    }
    const std::string camera = state_.Cameralist.empty() ? std::string() : state_.Cameralist.front();
    const std::string submissionName = problem.empty() ? SubmissionNameOf() : std::string();
    const std::string submission = station + "SubmissionFiles/" + submissionName;
    form_.SetText("ProgramStatus", "Creating ZipFile");
    // The notes stay in the packaged session's reviewed folder, where User Notables opens them;
    // the copy that packaging put into FTP/ is brought up to date before the zip and the mail are
    // made from it, so that what was typed since goes out with them.
    const std::string reviewed = submission + "/ConfirmedFiles/" + state_.Str_Session;
    const bool notesNotCopied = problem.empty() && os::FolderExists(reviewed) &&
                                os::FolderExists(submission + "/FTP") && !CopyNotes(reviewed, submission + "/FTP");

    station::UploadOptions options;
    options.findLine = station::IniLineLookup(station + "OrviGUI.ini");
    options.status = [this](const std::string& text) { form_.SetText("ProgramStatus", text); };
    options.showError = [](const std::string& text) {
        forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk});
    };
    options.pumpEvents = HandlePendingEvents;

    // What became of the session's submission, for the status: sent, or not sent and why.
    std::string sent, notSent;
    station::UploadOutcome outcome;
    if (!problem.empty()) {
        notSent = "Not sent : " + problem;
        WriteLogLine(notSent);
        forms::MessageDlg(notSent, forms::DialogType::Error, {forms::mrOk});
        outcome = station::UploadLeftovers(station, options);
    } else if (notesNotCopied) {
        // Zipped or mailed now, the submission would carry older notes than the operator's.
        notSent = "Not sent : the notes of " + reviewed + " could not be copied into " + submission + "/FTP";
        WriteLogLine(notSent);
        forms::MessageDlg(notSent, forms::DialogType::Error, {forms::mrOk});
        outcome = station::UploadLeftovers(station, options);
    } else if (!HoldsDetectionFile(submission + "/FTP")) {
        // Without its detection file a submission reports nothing: it is kept for the operator.
        notSent = "Not sent : " + submissionName + " has no detection file in its FTP folder";
        WriteLogLine("No detection file in " + submission + "/FTP: the submission " + submissionName +
                     " is not sent and stays in SubmissionFiles");
        outcome = station::UploadLeftovers(station, options);
    } else {
        const int serial = station::ZipSerial(station + "Submitted/", station + "Transmitted/", submissionName);
        const std::string zipName = station::ZipFileName(submissionName, serial);
        std::string error;
        if (station::ZipSubmission(station + "Submitted/" + zipName, submission + "/FTP", &error,
                                   [](double) { HandlePendingEvents(); })) {
            outcome = station::UploadSubmission(station, station + "Submitted/" + zipName, options);
            if (outcome.sent) {
                sent = outcome.verified ? "Sent and verified : " + zipName : outcome.notMoved.front();
            } else {
                notSent = "Not sent : " + zipName + " (" +
                          (outcome.errors.empty() ? std::string("not verified") : outcome.errors.front()) + ")";
            }
        } else {
            forms::MessageDlg("Zip failed : " + error, forms::DialogType::Error, {forms::mrOk});
            notSent = "Not sent : the zip of " + submissionName + " could not be written (" + error + ")";
            outcome = station::UploadLeftovers(station, options);
        }
    }

    if (problem.empty() && !notesNotCopied &&
        station::PrepareNotesMail(submission + "/FTP/", camera, state_.Str_Session, options.findLine, mailJob_)) {
        form_.SetText("ProgramStatus", "Sending mail containing User_Notables");
        Button1Click();
        mailJob_.Clear();
    }

    // The status says what became of the session's zip and what waits for the next press.
    std::string status = sent + notSent;
    if (outcome.leftoversVerified > 0) {
        status += (status.empty() ? "" : "; ") + std::to_string(outcome.leftoversVerified) +
                  (outcome.leftoversVerified == 1 ? " earlier zip" : " earlier zips") + " sent and verified";
    }
    const size_t waiting = station::LeftoverZips(station + "Submitted/").size();
    if (waiting > 0) {
        status += (status.empty() ? "" : "; ") + std::to_string(waiting) + (waiting == 1 ? " zip waits" : " zips wait") +
                  " in Submitted for the next press" +
                  (outcome.errors.empty() ? std::string() : " (" + outcome.errors.back() + ")");
    }
    if (!status.empty()) WriteLogLine(status);
    form_.SetText("ProgramStatus", status);
}

void OrviGui::Button1Click() {
    station::SendMailJob(state_.stationFolder + "/", mailJob_,
                                station::IniLineLookup(state_.stationFolder + "/OrviGUI.ini"), HandlePendingEvents);
}

}  // namespace orvigui
