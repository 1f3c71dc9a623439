/*
 * Builds and sends the operator's notes mail. PrepareNotesMail fills a MailJob from the FTP
 * folder's notes file and the recipient keys. SendMailJob later loads the account through
 * LoadMailAccount and hands the job to the SMTP client. Every failure ends in a log line and
 * false, and server errors are logged with the password masked.
 */
#include "lib/station/notes_mail.h"

#include <stdexcept>
#include <utility>

#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "lib/station/text_keys.h"
#include "platform/net/mail_message.h"

namespace station {

std::vector<std::string> NotesRecipients(const KeyLineLookup& findLine) {
    std::vector<std::string> recipients;
    // Address4 is read first, so recipients come out in the order 4, 3, 2, 1.
    for (const IniKey* key : {&ini::kRecipient4, &ini::kRecipient3, &ini::kRecipient2, &ini::kRecipient1}) {
        const std::string address = PositionalValue(findLine(key->key), key->first, key->last);
        if (address.empty()) continue;
        // A rejected value is logged only after WithoutControlCharacters has been applied to it.
        if (!net::IsPlainAddress(address)) {
            WriteLogLine(std::string("Mail recipient skipped, not a plain address: ") + key->key +
                         net::WithoutControlCharacters(address));
            continue;
        }
        recipients.push_back(address);
    }
    return recipients;
}

bool PrepareNotesMail(const std::string& ftpFolder, const std::string& camera, const std::string& session,
                      const KeyLineLookup& findLine, MailJob& job) {
    std::vector<std::string> notes;
    // Listings come sorted by name ignoring case, so front() is the first notes file by name; any
    // others are ignored.
    ListFiles(notes, ftpFolder, "User_Notables_*.txt");
    if (notes.empty()) return false;
    std::vector<std::string> lines;
    try {
        // FileHasText throws std::runtime_error on an unreadable file; that is logged and the job
        // stays untouched, as with an empty file.
        if (!FileHasText(notes.front())) return false;
        lines = ReadTextLines(notes.front());
    } catch (const std::runtime_error& e) {
        WriteLogLine(std::string("Notes not mailed: ") + e.what());
        return false;
    }
    // The job is cleared only after reading succeeded, so a failed preparation keeps an earlier
    // job; attachments of an earlier job are dropped here.
    job.Clear();
    job.body = lines;
    job.body.push_back(kMailRule);
    job.body.push_back(kAutomatedLine);
    job.subject = "Orvi Comments " + camera + " " + session;
    job.recipients = NotesRecipients(findLine);
    return true;
}

bool LoadMailAccount(const std::string& station, const KeyLineLookup& findLine, net::SmtpSettings& settings,
                     std::string& from, std::string* why) {
    settings = net::SmtpSettings();
    settings.host = TextAfterEquals(findLine(ini::kSmtpServer.key));
    settings.user = TextAfterEquals(findLine(ini::kSmtpUser.key));
    settings.caFile = TextAfterEquals(findLine(ini::kSmtpCaFile.key));
    from = TextAfterEquals(findLine(ini::kSmtpFrom.key));
    const std::string port = TextAfterEquals(findLine(ini::kSmtpPort.key));
    // Collects every missing key at once, e.g. server and sender both missing give their two keys
    // joined by ", ".
    std::string missing;
    for (const auto& [value, key] : {std::pair{settings.host, ini::kSmtpServer.key},
                                     std::pair{settings.user, ini::kSmtpUser.key},
                                     std::pair{from, ini::kSmtpFrom.key}}) {
        if (value.empty()) missing += std::string(missing.empty() ? "" : ", ") + key;
    }
    if (!missing.empty()) {
        if (why != nullptr) *why = "OrviGUI.ini has no " + missing;
        return false;
    }
    // An empty port keeps the SmtpSettings default.
    if (!port.empty()) {
        // The five-digit, digits-only test runs before stoi, so stoi neither throws nor overflows.
        // Then "0" and "70000" fail, and "587" passes.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535) {
            if (why != nullptr) *why = "smtpport= in OrviGUI.ini is not a port number";
            return false;
        }
        settings.port = std::stoi(port);
    }
    if (!net::IsPlainAddress(from)) {
        if (why != nullptr) *why = "smtpfrom= in OrviGUI.ini is not a plain mail address";
        return false;
    }
    // The password is looked up last, so an incomplete account is reported without reading the
    // secrets.
    const Password password = SmtpPassword(station);
    if (!password.found) {
        if (why != nullptr) *why = std::string("no mail password (ORVI_SMTP_PASSWORD or smtppassword= in ") +
                                   kSecretsFileName + ")";
        return false;
    }
    settings.password = password.value;
    return true;
}

bool SendMailJob(const std::string& station, const MailJob& job, const KeyLineLookup& findLine,
                 std::function<void()> idle) {
    net::SmtpSettings settings;
    net::MailMessage message;
    std::string why;
    // The sender address is written straight into message.from.
    if (!LoadMailAccount(station, findLine, settings, message.from, &why)) {
        WriteLogLine("Mail not sent: " + why);
        return false;
    }
    if (job.recipients.empty()) {
        WriteLogLine("Mail not sent: no recipient");
        return false;
    }
    message.to = job.recipients;
    message.subject = job.subject;
    message.bodyLines = job.body;
    message.attachments = job.attachments;
    // The client calls idle while it waits on the server.
    settings.idle = std::move(idle);
    std::string error;
    if (!net::SendMail(settings, message, &error)) {
        // A server's answer may quote what was sent, so the password is masked before logging.
        WriteLogLine("Mail not sent: " + MaskSecret(error, settings.password));
        return false;
    }
    WriteLogLine("Email sent");
    return true;
}

}  // namespace station
