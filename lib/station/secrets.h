#pragma once
// The station's passwords (FTP and mail), kept out of every log, message, mail and error text.
//
// Where a password comes from, first found wins:
//   1. the environment: ORVI_FTP_PASSWORD, ORVI_SMTP_PASSWORD;
//   2. OrviGUI.secrets in the station folder, lines "ftppassword=..." and "smtppassword=...",
//      read only when the file is a regular file of the station's user that nobody else may
//      read or write (mode 600); any other file is refused and the refusal logged;
//   3. for FTP only, the "ftppassword=" line of OrviGUI.ini (characters 13-32), as stations
//      have always kept it; logged as a warning when others can read OrviGUI.ini.
// What the log shows of a password line is kMaskedPasswordLine.
//
// No program that a window program starts gets the password variables of the environment:
// every start unsets them in the child's environment (WithholdPasswords).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/station/key_lines.h"

namespace station {

inline constexpr char kMasked[] = "********";
inline constexpr char kSecretsFileName[] = "OrviGUI.secrets";

struct Password {
    bool found = false;
    std::string value;
    std::string source;  // "ORVI_FTP_PASSWORD", "OrviGUI.secrets", "OrviGUI.ini" (for the log)
};

// The FTP password; findLine looks up the OrviGUI.ini line (the program's own lookup).
Password FtpPassword(const std::string& station, const KeyLineLookup& findLine);

// The mail account's password.
Password SmtpPassword(const std::string& station);

// The value of "key=" in the secrets file, when the file may be read (see above); refusals
// are logged. found is false when the file is missing, refused, or holds no such line.
Password ReadSecretsFile(const std::string& station, const std::string& key);

// Changes to a child's environment that keep the station's passwords from it: ORVI_FTP_PASSWORD
// and ORVI_SMTP_PASSWORD unset. The scheduler's mail sender, which sends with the mail password,
// keeps that one (keepMailPassword).
void WithholdPasswords(std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
                       bool keepMailPassword = false);

// The text with every occurrence of the secret replaced by kMasked (for texts that might
// quote what the user typed, such as a server's answer).
std::string MaskSecret(const std::string& text, const std::string& secret);

}  // namespace station
