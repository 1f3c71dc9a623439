#pragma once
// A whole station for Duskwatch's nights: the simulated 2255's station folder (made as
// scripts/make-station makes it), the real grab2255, the stand-in detector and post-processing
// programs, the real mail sender stand-in, and loopback FTP and mail servers (STARTTLS) whose
// settings and passwords the station's OrviGUI.ini and OrviGUI.secrets hold.
//
// The night: 44.9 degrees north on 20/21 June 2027, with a SunAngle= close to the sun's lowest
// point (the deepest grab2255 accepts there), so that the sun stays below it for about 40
// minutes. The clock starts a minute and a half before dusk and runs sped up; the free disk
// space the station reports (ORVI_FREE_DISK_BYTES) lets grab2255 plan about 40 seconds of
// capture, so the night takes well under a minute. diskspacewarning.days=0: no disk mails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scheduler/tests/duskwatch_station.h"
#include "tests/servers/local_servers.h"

namespace night_test {

namespace fs = std::filesystem;

inline constexpr char kFtpPassword[] = "Dark-Sky-4417";
inline constexpr char kSmtpPassword[] = "Mail-Owl-2290";
inline constexpr char kSunAngle[] = "-21.5";
inline constexpr double kLatitude = 44.9, kLongitudeWest = 75.5;
// 200 MB the capture keeps free and 150 FF files of 640 x 480: with the archive copies, 40
// seconds of four cameras at 64 frames an FF file.
inline constexpr long long kFreeBytes = 200000000LL + 150LL * (640 * 480 * 4 + 20);

struct NightOptions {
    std::string extraIni;        // more OrviGUI.ini lines (CR LF ended)
    int framesPerFF = 64;
    bool ftpServer = true;       // false: the FTP settings name a port nobody listens on
};

class NightStation {
public:
    NightStation(const std::string& name, const NightOptions& options = {});

    scheduler_test::DuskwatchStation& Station() { return station_; }
    testservers::LocalFtpServer& Ftp() { return ftp_; }
    testservers::LocalSmtpServer& Smtp() { return smtp_; }
    std::string Path(const std::string& name) const { return station_.Path(name); }

    // Tonight's dusk as Duskwatch computes it (UT seconds).
    static long double Dusk();
    // Runs Duskwatch from a minute and a half before dusk, the clock `speed` times fast.
    // freeBytes: what the station reports as free disk space.
    scheduler_test::DuskwatchRun RunNight(double speed = 6.0, long long freeBytes = kFreeBytes,
                                          double realTimeoutSeconds = 180.0);
    // The same, `days` nights later, with `during` called once Duskwatch has started.
    template <typename During>
    scheduler_test::DuskwatchRun RunNightWhile(During during, int days = 0, double speed = 6.0,
                                               long long freeBytes = kFreeBytes, double realTimeoutSeconds = 180.0) {
        return station_.RunWhile(Dusk() + days * 86400.0L - 90, speed, freeBytes, realTimeoutSeconds, during);
    }

    // The mails the server received: each one's subject.
    std::vector<std::string> MailSubjects() const;
    // The names of the files in a folder (sorted; none when it is missing).
    static std::vector<std::string> Names(const std::string& folder);

    // The OrviGUI.ini of the station, with the servers' ports.
    void WriteIni(const NightOptions& options);

private:
    scheduler_test::DuskwatchStation station_;
    testservers::LocalFtpServer ftp_;
    testservers::LocalSmtpServer smtp_;
    std::string caFile_;
};

// The text of a file.
std::string Read(const std::string& path);
// True when the texts appear in the text in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& parts);
// `unzip -t` of a zip: true when every member tests good.
bool ZipTestsGood(const std::string& zip, std::string* output);
// Expects every zip of Transmitted/ to be on the FTP server (upload/) with the same bytes and to
// test good, and Submitted/ to be empty; the zips' names (sorted) with their `unzip -t` listings.
std::vector<std::pair<std::string, std::string>> ExpectZipsSentWhole(NightStation& night);

}  // namespace night_test
