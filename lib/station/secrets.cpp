/*
 * Finds the FTP and mail passwords: the environment first, then the station's secrets file, then
 * for FTP the ini line. The secrets file is opened without following links and checked through the
 * open descriptor before it is read. A value holding a control character is dropped with a log
 * line that names only its key.
 */
#include "lib/station/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text/text_lines.h"
#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"

namespace station {

namespace {

const char kFtpVariable[] = "ORVI_FTP_PASSWORD";
const char kSmtpVariable[] = "ORVI_SMTP_PASSWORD";

std::string ModeText(mode_t mode) {
    char text[8];
    // Keeps the permission, set-id and sticky bits as four octal digits, e.g. mode 0100644 becomes
    // "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The whole file, read from a descriptor checked before reading: a regular file, ours, with
// no permission for anyone else. Opened without following a link, so what is checked is
// what is read.
bool ReadPrivateFile(const std::string& path, std::string& text, std::string& refusal) {
    // With O_NOFOLLOW a symbolic link fails with ELOOP, so fstat checks the very file that is
    // read. O_CLOEXEC keeps the descriptor out of started programs.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no refusal: the password is then looked for elsewhere.
        if (errno == ELOOP) {
            refusal = "it is a symbolic link (keep the file itself in the station folder)";
        } else if (errno != ENOENT) {
            refusal = std::string("it cannot be opened: ") + std::strerror(errno);
        }
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        refusal = "it is not a regular file";
        ok = false;
    } else if (ok && st.st_uid != ::geteuid()) {
        refusal = "it does not belong to the station's user";
        ok = false;
    } else if (ok && (st.st_mode & 077) != 0) {
        refusal = "others may read or write it (mode " + ModeText(st.st_mode) + "; chmod 600 it)";
        ok = false;
    }
    if (ok) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
        // read gives 0 at the end and -1 on error; only reaching the end counts as success.
        ok = got == 0;
    }
    ::close(fd);
    return ok;
}

Password FromEnvironment(const char* name) {
    Password password;
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next source is tried.
    if (value != nullptr && *value != '\0') {
        password.found = true;
        password.value = value;
        password.source = name;
    }
    return password;
}

// A value that can go to a server as a password: no control character (a tab aside), which
// would be sent as part of it (a lone CR, an old line end) or cut it short (a NUL). A value that
// cannot is logged by its key and place, never shown.
bool UsableValue(const std::string& value, const std::string& place, const std::string& key) {
    for (unsigned char c : value) {
        // A tab is allowed; any other byte below 0x20, or DEL, rejects the whole value.
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            WriteLogLine(place + ": the value of " + key + " holds a control character; it is not used");
            return false;
        }
    }
    return true;
}

bool OthersCanRead(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace

Password ReadSecretsFile(const std::string& station, const std::string& key) {
    Password password;
    const std::string path = station + kSecretsFileName;
    std::string text, refusal;
    if (!ReadPrivateFile(path, text, refusal)) {
        if (!refusal.empty()) WriteLogLine(std::string(kSecretsFileName) + " refused: " + refusal);
        return password;
    }
    // Each matching line overwrites the one before, so the last "key=" line wins. The key must
    // begin the line after leading blanks and is matched with case.
    for (const std::string& line : SplitTextLines(text)) {
        const std::string trimmed = common::text::TrimLeft(line);
        if (trimmed.rfind(key, 0) != 0) continue;
        password.found = true;
        password.value = common::text::TrimLeft(common::text::TrimRight(trimmed.substr(key.size())));
        password.source = kSecretsFileName;
    }
    // An unusable value comes back with found false, so callers see no password.
    if (password.found && !UsableValue(password.value, kSecretsFileName, key)) return Password{};
    return password;
}

Password FtpPassword(const std::string& station, const KeyLineLookup& findLine) {
    Password password = FromEnvironment(kFtpVariable);
    if (password.found) return password;
    password = ReadSecretsFile(station, "ftppassword=");
    if (password.found) return password;
    // An empty findLine is tested before it is called and counts as no ini line.
    const std::string line = findLine ? findLine(ini::kFtpPassword.key) : std::string();
    if (line.empty()) return password;
    password.value = PositionalValue(line, ini::kFtpPassword.first, ini::kFtpPassword.last);
    if (!UsableValue(password.value, "OrviGUI.ini", ini::kFtpPassword.key)) return Password{};
    password.found = true;
    password.source = "OrviGUI.ini";
    // Warns only on group or other read bits; a failing stat gives no warning.
    if (OthersCanRead(station + "OrviGUI.ini"))
        WriteLogLine("Warning: OrviGUI.ini holds the FTP password and others can read it; keep it in " +
                     std::string(kSecretsFileName) + " (mode 600) or ORVI_FTP_PASSWORD instead");
    return password;
}

Password SmtpPassword(const std::string& station) {
    Password password = FromEnvironment(kSmtpVariable);
    if (password.found) return password;
    return ReadSecretsFile(station, "smtppassword=");
}

void WithholdPasswords(std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
                       bool keepMailPassword) {
    // A nullopt value unsets the variable in the child, even when this process has it set.
    environment.emplace_back(kFtpVariable, std::nullopt);
    if (!keepMailPassword) environment.emplace_back(kSmtpVariable, std::nullopt);
}

std::string MaskSecret(const std::string& text, const std::string& secret) {
    // An empty secret would match everywhere, so the text comes back unchanged.
    if (secret.empty()) return text;
    std::string out = text;
    // The search resumes after the inserted mask, whose length is sizeof minus the NUL, so a
    // secret found inside the mask is not found again. E.g. "pw=abc abc" with secret "abc" gives
    // "pw=******** ********".
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + sizeof(kMasked) - 1))
        out.replace(at, secret.size(), kMasked);
    return out;
}

}  // namespace station
