#include "lib/station/ftp_upload.h"

#include <memory>

#include "common/text/path_utils.h"
#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "lib/station/shell_files.h"
#include "platform/net/md5.h"
#include "base/files.h"
#include "base/listing.h"

using common::text::AppendBackslash;

namespace station {

namespace {

const char kCheckFile[] = "download.zip";
const char kUploadError[] = "FTP Upload Error:";

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One failure: logged, kept in the outcome, shown when the program shows them.
void Report(const UploadOptions& options, UploadOutcome& outcome, const std::string& text, bool show = true) {
    WriteLogLine(text);
    outcome.errors.push_back(text);
    if (show && options.showError) options.showError(text);
}

void Status(const UploadOptions& options, const std::string& text) {
    if (options.status) options.status(text);
}

net::FtpEvents TransferEvents(const UploadOptions& options) {
    net::FtpEvents events;
    if (options.progress != nullptr) events = FtpProgressHandlers(*options.progress);
    events.idle = options.pumpEvents;
    return events;
}

// One connection set-up: the keys looked up and logged, passive binary login, the change into
// each part of the remote folder. Null, with the failure reported, when a key is missing or
// the server does not take the login.
std::unique_ptr<net::FtpClient> SetUp(const std::string& station, const UploadOptions& options,
                                      UploadOutcome& outcome, std::string& password) {
    const KeyLineLookup find = options.findLine ? options.findLine : IniLineLookup(station + "OrviGUI.ini");
    const std::string siteLine = find(ini::kFtpSite.key), userLine = find(ini::kFtpUser.key);
    if (!siteLine.empty()) WriteLogLine("Str_Line : " + siteLine);
    if (!userLine.empty()) WriteLogLine("Str_Line : " + userLine);
    const Password secret = FtpPassword(station, find);
    if (secret.found) WriteLogLine(std::string("Str_Line : ftppassword=") + kMasked);
    const std::string dirLine = find(ini::kFtpDir.key);
    if (!dirLine.empty()) WriteLogLine("Str_Line : " + dirLine);

    std::string missing;
    for (const auto& [line, key] : {std::pair{siteLine, ini::kFtpSite.key}, std::pair{userLine, ini::kFtpUser.key},
                                    std::pair{dirLine, ini::kFtpDir.key}}) {
        if (line.empty()) missing += std::string(missing.empty() ? "" : ", ") + key;
    }
    if (!missing.empty()) {
        Report(options, outcome,
               std::string(kUploadError) + "OrviGUI.ini has no " + missing + " line; the zip stays in Submitted");
        return nullptr;
    }
    if (!secret.found) {
        Report(options, outcome,
               std::string(kUploadError) + "no FTP password (ORVI_FTP_PASSWORD, " + kSecretsFileName +
                   " or ftppassword= in OrviGUI.ini); the zip stays in Submitted");
        return nullptr;
    }

    net::FtpSettings settings;
    std::string error;
    const std::string site = PositionalValue(siteLine, ini::kFtpSite.first, ini::kFtpSite.last);
    if (!net::ParseFtpSite(site, settings.host, settings.port, &error)) {
        Report(options, outcome, std::string(kUploadError) + "ftpsite= in OrviGUI.ini: " + error);
        return nullptr;
    }
    settings.user = PositionalValue(userLine, ini::kFtpUser.first, ini::kFtpUser.last);
    settings.password = secret.value;
    settings.folder = net::SplitRemoteFolder(PositionalValue(dirLine, ini::kFtpDir.first, ini::kFtpDir.last));
    settings.connectTimeoutS = options.connectTimeoutS;
    settings.stallLimitS = options.stallLimitS;
    password = secret.value;

    auto client = std::make_unique<net::FtpClient>(settings);
    client->SetEvents(TransferEvents(options));
    if (!client->Connect(&error)) {
        Report(options, outcome, kUploadError + MaskSecret(error, password));
        return nullptr;
    }
    outcome.setUp = true;
    return client;
}

// Moves a verified zip into Transmitted/ with the program's move; empty when it moved, else why
// not (the reason MoveFiles gives, when it was MoveFiles).
std::string MoveVerified(const std::string& zipPath, const std::string& transmitted, const UploadOptions& options) {
    if (options.moveFile) return options.moveFile(zipPath, transmitted) == 0 ? std::string() : "the move failed";
    const MoveFilesResult moved = MoveFilesUnlogged(zipPath, transmitted);
    LogMoveFiles(moved);
    if (moved.code == 0) return {};
    // "MoveFiles failed : <file> : <reason>": the reason.
    for (const std::string& line : moved.lines) {
        if (line.rfind("MoveFiles failed : ", 0) == 0) return line.substr(line.rfind(" : ") + 3);
    }
    return "Result Move Files: " + std::to_string(moved.code);
}

enum class Sent { No, NotMoved, Moved };

// Upload, download back into the check file, compare digests, move when equal.
Sent SendAndCheck(net::FtpClient& client, const std::string& station, const std::string& zipPath,
                  const std::string& password, bool newZip, const UploadOptions& options, UploadOutcome& outcome) {
    const std::string remoteName = FileNameOf(zipPath);
    const std::string checkFile = station + "Submitted/" + kCheckFile;
    std::string error;
    bool transferred = client.Put(zipPath, remoteName, &error);
    if (transferred && options.progress != nullptr) FtpAfterPut(*options.progress);
    os::RemoveFile(checkFile);
    if (transferred) {
        transferred = client.Get(remoteName, checkFile, &error);
        if (transferred && options.progress != nullptr) FtpAfterGet(*options.progress);
    }
    if (!transferred) Report(options, outcome, kUploadError + MaskSecret(error, password));

    if (newZip) Status(options, "MD5 check");
    // A check file that never came back has an empty digest: a mismatch, never a match.
    const std::string original = net::MD5(zipPath), downloaded = net::MD5(checkFile);
    WriteLogLine("MD5_ori : " + original);
    WriteLogLine("MD5_Down : " + downloaded);
    Sent sent = Sent::No;
    if (!original.empty() && original == downloaded) {
        if (newZip) Status(options, "MD5 check ok");
        WriteLogLine("FTP upload succes");
        const std::string transmitted = station + "Transmitted/";
        os::MakeFolders(transmitted);
        const std::string why = MoveVerified(zipPath, transmitted, options);
        sent = why.empty() ? Sent::Moved : Sent::NotMoved;
        if (!why.empty()) {
            // Sent all the same: the server holds it whole. Left in Submitted/, it is sent again.
            const std::string text = remoteName + " was sent and verified but not moved to Transmitted (" + why + ")";
            WriteLogLine(text);
            outcome.notMoved.push_back(text);
        }
    } else {
        // After a transfer failure the operator has been told already.
        Report(options, outcome, "MD5 check failed", transferred);
    }
    os::RemoveFile(checkFile);
    return sent;
}

void LeftoverRound(const std::string& station, const UploadOptions& options, UploadOutcome& outcome) {
    const std::vector<std::string> names = LeftoverZips(station + "Submitted/");
    if (names.empty()) return;
    Status(options, "Uploadingen previous sessions to FTP");
    std::string password;
    auto client = SetUp(station, options, outcome, password);
    if (!client) return;
    for (const std::string& name : names) {
        WriteLogLine("LeftOver Submission : " + name);
        ++outcome.leftoversTried;
        const std::string zip = station + "Submitted/" + name;
        if (SendAndCheck(*client, station, zip, password, false, options, outcome) == Sent::Moved) {
            ++outcome.leftoversVerified;
        }
    }
    client->Close();
}

}  // namespace

std::vector<std::string> LeftoverZips(const std::string& submittedFolder) {
    std::vector<std::string> names;
    std::string folder = submittedFolder;
    AppendBackslash(folder);
    for (const os::FolderEntry& entry : os::ListFolder(folder, "*.zip", os::ListWhat::Files)) {
        // Never the check file, and nothing but plain files (a pipe would never end an upload).
        if (!os::MatchesMask(entry.name, kCheckFile) && os::FileExists(folder + entry.name)) names.push_back(entry.name);
    }
    return names;
}

UploadOutcome UploadSubmission(const std::string& station, const std::string& zipPath, const UploadOptions& options) {
    UploadOutcome outcome;
    Status(options, "Uploading to FTP");
    std::string password;
    auto client = SetUp(station, options, outcome, password);
    // Without a set-up the leftovers would fail the same way: they wait for the next round.
    if (!client) return outcome;
    WriteLogLine("File on FTP : " + FileNameOf(zipPath));
    const Sent sent = SendAndCheck(*client, station, zipPath, password, true, options, outcome);
    outcome.sent = sent != Sent::No;
    outcome.verified = sent == Sent::Moved;
    client->Close();
    LeftoverRound(station, options, outcome);
    return outcome;
}

UploadOutcome UploadLeftovers(const std::string& station, const UploadOptions& options) {
    UploadOutcome outcome;
    LeftoverRound(station, options, outcome);
    return outcome;
}

}  // namespace station
