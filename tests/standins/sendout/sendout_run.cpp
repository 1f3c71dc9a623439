/*
 * Reads the mail job in Mail.tmp from the working folder and keeps a copy of it under
 * sendout_jobs. It then maps the job's lines to a MailJob and sends it through
 * station::SendMailJob, with settings looked up in OrviGUI.ini. The exit code is 0 when the mail
 * is sent and 1 when it is not.
 */
#include "tests/standins/sendout/sendout_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/station/key_lines.h"
#include "lib/station/log.h"
#include "lib/station/notes_mail.h"
#include "base/clock.h"
#include "tests/standins/standin_kit/standin_kit.h"

namespace fs = std::filesystem;

namespace sendout {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips a trailing CR so CR LF and LF files give the same lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ';')) {
        // Empty parts are dropped: "a;;b;" gives a and b.
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

std::string JobCopyName() {
    os::UtcTime t = os::SystemTimeUTC();
    char text[64];
    // UTC time to the millisecond plus the process id makes it unlikely that two copies share a
    // name.
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d_%03d_%d.tmp", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond, static_cast<int>(::getpid()));
    return text;
}

}  // namespace

int RunSendout(const std::vector<std::string>& args) {
    if (auto code = standin::StartCall("sendout", args)) return *code;
    const std::string stationFolder = standin::WorkingFolder();
    std::ifstream in(stationFolder + "Mail.tmp", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sendout: %sMail.tmp cannot be read\n", stationFolder.c_str());
        return 2;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string job = bytes.str();

    std::error_code ec;
    fs::create_directories(stationFolder + "sendout_jobs", ec);
    std::ofstream(stationFolder + "sendout_jobs/" + JobCopyName(), std::ios::binary) << job;

    std::vector<std::string> lines = SplitLines(job);
    lines.resize(std::max<size_t>(lines.size(), 4));
    station::SetLogFileName(lines[0]);
    station::MailJob mail;
    mail.recipients = SplitList(lines[1]);
    if (!lines[0].empty()) mail.attachments.push_back(lines[0]);
    for (const std::string& path : SplitList(lines[2])) mail.attachments.push_back(path);
    mail.subject = lines[3];
    mail.body.assign(lines.begin() + 4, lines.end());
    const bool sent =
        station::SendMailJob(stationFolder, mail, station::IniLineLookup(stationFolder + "OrviGUI.ini"));
    return sent ? 0 : 1;
}

}  // namespace sendout
