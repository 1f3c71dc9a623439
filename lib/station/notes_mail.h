#pragma once
// The operator's notes by mail: the job the upload prepares from a submission's notes file,
// and its sending over SMTP with verified TLS.
//
// The mail account is the station's own, in OrviGUI.ini (no account is built in):
//   smtpserver=  smtpport= (587 when missing)  smtpuser=  smtpfrom=  smtpcafile= (optional)
// each value the text after "=", trimmed; the password comes from ORVI_SMTP_PASSWORD or
// OrviGUI.secrets (see secrets.h). Without server, user, sender or password no mail is tried,
// and the log says which is missing.
#include <functional>
#include <string>
#include <vector>

#include "lib/station/key_lines.h"
#include "platform/net/smtp_client.h"

namespace station {

// The controller's mail job: made by its caller, sent and emptied by the mail handler.
struct MailJob {
    std::string subject;
    std::vector<std::string> body;
    std::vector<std::string> recipients;
    std::vector<std::string> attachments;  // paths; one that is no file is left out
    void Clear() { *this = MailJob(); }
};

// The rule and last line of every notes mail.
inline constexpr char kMailRule[] = "-----------------------------------------------------";
inline constexpr char kAutomatedLine[] = "This is an automated mail, please do not respond.";

// The recipients of the notes mail: characters 32-71 of the last lines holding
// "IdMessage1.Recipients.Address4=" down to "...Address1=", trimmed. A missing or empty one is
// skipped; one that is not a plain address is skipped and logged (it could add headers).
std::vector<std::string> NotesRecipients(const KeyLineLookup& findLine);

// Fills the job from the first "User_Notables_*.txt" of the FTP folder when that file has a
// line that is not empty: its lines, the rule and the automated line; subject "Orvi Comments "
// + camera + " " + session. False (job untouched) when there is no such file or it holds only
// empty lines.
bool PrepareNotesMail(const std::string& ftpFolder, const std::string& camera, const std::string& session,
                      const KeyLineLookup& findLine, MailJob& job);

// The account from the keys and the secrets; false, with what is missing in *why, when the
// station has no complete mail account.
bool LoadMailAccount(const std::string& station, const KeyLineLookup& findLine, net::SmtpSettings& settings,
                     std::string& from, std::string* why);

// Sends the job: logs "Email sent", or the failure (never holding the password), and returns
// normally either way. False when nothing was sent. `idle` runs about every 50 ms while the
// session waits on the server (a window program handles its events there).
bool SendMailJob(const std::string& station, const MailJob& job, const KeyLineLookup& findLine,
                 std::function<void()> idle = {});

}  // namespace station
