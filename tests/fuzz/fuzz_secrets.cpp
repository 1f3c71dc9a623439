// OrviGUI.secrets (mode 600) as an operator may have written it, and the same text as
// OrviGUI.ini, from which the FTP password is taken when the secrets file has none: a password
// read is a value without blanks around it or control characters in it, it never reaches the
// log, and a text masked with it no longer shows it.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "lib/station/key_lines.h"
#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "fuzz_file.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when every line the log holds after its header is one of the messages the password
// readers write (after the date, the time and ": ").
bool OnlyOwnMessages(const std::string& log) {
    const std::string own[] = {
        "Warning: OrviGUI.ini holds the FTP password and others can read it; keep it in OrviGUI.secrets (mode 600) "
        "or ORVI_FTP_PASSWORD instead",
        "OrviGUI.secrets: the value of ftppassword= holds a control character; it is not used",
        "OrviGUI.secrets: the value of smtppassword= holds a control character; it is not used",
        "OrviGUI.ini: the value of ftppassword= holds a control character; it is not used"};
    std::istringstream lines(log);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        if (++number <= 4) continue;  // the header
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(": ");
        const std::string message = colon == std::string::npos ? line : line.substr(colon + 2);
        if (std::find(std::begin(own), std::end(own), message) == std::end(own) &&
            message.rfind("OrviGUI.secrets refused: ", 0) != 0)
            return false;
    }
    return true;
}

void Check(const station::Password& password, const std::string& text, const std::string& log) {
    if (!password.found) return;
    const std::string& value = password.value;
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) std::abort();  // it would go to the server as it is
    }
    // The secrets file's value is trimmed; OrviGUI.ini's is taken from fixed places as it stands.
    if (password.source == station::kSecretsFileName && !value.empty() &&
        (value.front() == ' ' || value.back() == ' ' || value.back() == '\t'))
        std::abort();
    if (value.empty() || value.find('*') != std::string::npos) return;
    if (station::MaskSecret(text, value).find(value) != std::string::npos) std::abort();
    if (log.find(value) != std::string::npos && !OnlyOwnMessages(log)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& inputs = fuzz::Inputs();
    const std::string secrets = inputs.Write(station::kSecretsFileName, data, size);
    ::chmod(secrets.c_str(), 0600);
    const std::string ini = inputs.Write("OrviGUI.ini", data, size);
    const std::string stationFolder =
        secrets.substr(0, secrets.size() - std::string(station::kSecretsFileName).size());
    // A new log each time: its header first, then the readers' lines.
    const std::string log = stationFolder + "OrviGUI.log";
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    station::SetLogFileName(log);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const station::Password ftp = station::FtpPassword(stationFolder, station::IniLineLookup(ini));
    const station::Password smtp = station::SmtpPassword(stationFolder);
    const std::string logged = ReadAll(log);
    Check(ftp, text, logged);
    Check(smtp, text, logged);
    return 0;
}
