/*
 * Builds a simulated station for night tests and reads back what its nights left behind. The
 * constructor makes the station folder from a spec and starts an SMTP server and, if asked, an FTP
 * server. It then writes the secrets file and last the ini, whose ports come from those servers,
 * so WriteIni must run after both servers have started. RunNight starts each run 90 seconds before
 * the computed sunset. The free helpers inspect the results: mail subjects taken from the raw SMTP
 * messages, sorted folder listings, log fragments checked in order, and zips compared with their
 * FTP uploads and tested with unzip.
 */
#include "scheduler/tests/nights/night_station.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "base/process.h"
#include "scheduler/date_time.h"
#include "scheduler/sun_times.h"
#include "tests/support/station/station_maker.h"
#include "tests/support/temp_folder.h"

namespace night_test {

NightStation::NightStation(const std::string& name, const NightOptions& options) : station_(name) {
    // The site and the night; the sky's site the same as the cameras'.
    station_maker::StationSpec spec;
    spec.folder = station_.Temp().string();
    spec.programsFrom = ORVI_BIN_DIR;
    spec.framesPerFF = options.framesPerFF;
    spec.latitudeDeg = kLatitude;
    spec.longitudeWestDeg = kLongitudeWest;
    // The sky coordinates are in the process environment only while MakeStation runs and are unset
    // right after, so nothing later in this test program sees them; the run itself gets them
    // through station_.Env.
    setenv("ORVI_SKY_LAT_DEG", "44.9", 1);
    setenv("ORVI_SKY_LON_WEST_DEG", "75.5", 1);
    std::string error;
    EXPECT_TRUE(station_maker::MakeStation(spec, &error)) << error;
    unsetenv("ORVI_SKY_LAT_DEG");
    unsetenv("ORVI_SKY_LON_WEST_DEG");
    // The station's own grab2255, which reads its settings beside itself in bin/; the real mail
    // sender stand-in (beside Duskwatch), not the test's job collector.
    fs::remove(station_.Path("grab2255"));
    // A relative symlink target resolves from the link's own folder, so the station's grab2255
    // runs the copy in the sibling bin folder.
    fs::create_symlink("../bin/grab2255", station_.Path("grab2255"));
    fs::remove(station_.Path("sendout"));
    station_.PowerScripts();
    // The window's labels saved during the countdown; the window stays until the night ends the
    // program.
    station_.Script("wait 3000\nsave labels\nwait 86400000\n");
    station_.Env("ORVI_GRABBER", "simulated");
    station_.Env("ORVI_SKY_LAT_DEG", "44.9");
    station_.Env("ORVI_SKY_LON_WEST_DEG", "75.5");
    station_.Env("ORVI_SKY_TRUTH_LOG", station_.Temp().string() + "/SkyTruth.txt");
    station_.Env("ORVI_SKY_METEOR_INTERVAL_S", "4");
    station_.Env("ORVI_SKY_FIRST_METEOR_S", "1");
    // The calibration updater fits each camera's plate on the night's stars.
    station_.Env("ORVI_PLATEREFIT_NEWCAL_STARS", "1000000");

    const std::string servers = station_.Temp().string() + "/servers/";
    if (options.ftpServer) {
        testservers::FtpServerOptions ftp;
        ftp.folder = servers + "ftp";
        ftp.password = kFtpPassword;
        EXPECT_TRUE(ftp_.Start(ftp, &error)) << error;
        fs::create_directories(ftp_.Home() + "upload");
    }
    testservers::TestCertificates certificates;
    EXPECT_TRUE(testservers::MakeTestCertificates(servers + "certificates", certificates, &error)) << error;
    testservers::SmtpServerOptions smtp;
    smtp.folder = servers + "smtp";
    smtp.user = "station";
    smtp.password = kSmtpPassword;
    smtp.certFile = certificates.serverCert;
    smtp.keyFile = certificates.serverKey;
    EXPECT_TRUE(smtp_.Start(smtp, &error)) << error;
    caFile_ = certificates.caFile;
    // The passwords, readable by the station's user alone.
    scheduler_test::WriteBytes(station_.Path("OrviGUI.secrets"), std::string("ftppassword=") + kFtpPassword +
                                                                     "\nsmtppassword=" + kSmtpPassword + "\n");
    fs::permissions(station_.Path("OrviGUI.secrets"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(station_.Temp() / "Archive");
    WriteIni(options);
}

void NightStation::WriteIni(const NightOptions& options) {
    // A closed port when there is no server: the first free one the FTP server would have had.
    const int ftpPort = ftp_.Port() != 0 ? ftp_.Port() : 1;
    station_maker::NightIniSpec ini;
    ini.sunAngle = kSunAngle;
    ini.diskWarningDays = 0;
    ini.ftpPort = std::to_string(ftpPort);
    ini.smtpPort = std::to_string(smtp_.Port());
    ini.smtpCaFile = caFile_;
    ini.archiveFolder = (station_.Temp() / "Archive").string();
    ini.extraLines = options.extraIni;
    station_.Ini(station_maker::NightIniText(ini));
}

long double NightStation::Dusk() {
    // TZ must be set and tzset called before UnixFromLocal, so that local noon is read in
    // scheduler_test::kZone; the sun angle becomes a zenith, so an angle of "-6" would give 96
    // degrees.
    setenv("TZ", scheduler_test::kZone, 1);
    tzset();
    return scheduler::ComputeSunTimes({kLatitude, kLongitudeWest, 90.0L - std::strtold(kSunAngle, nullptr)},
                                      scheduler::UnixFromLocal(2027, 6, 20, 12, 0, 0))
        .sunset;
}

scheduler_test::DuskwatchRun NightStation::RunNight(double speed, long long freeBytes, double realTimeoutSeconds) {
    // The run starts 90 seconds before sunset, so each night includes the countdown to dusk.
    return station_.Run(Dusk() - 90, speed, freeBytes, realTimeoutSeconds);
}

std::vector<std::string> NightStation::MailSubjects() const {
    std::vector<std::string> subjects;
    for (const std::string& raw : smtp_.RawMessages()) {
        // The header is searched after a newline, and 10 is the length of "\nSubject: ".
        // "...\nSubject: Orvi 101\r\n" gives "Orvi 101", and a message with no such line is
        // skipped.
        size_t at = raw.find("\nSubject: ");
        if (at == std::string::npos) continue;
        size_t end = raw.find_first_of("\r\n", at + 10);
        subjects.push_back(raw.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10));
    }
    return subjects;
}

std::vector<std::string> NightStation::Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets ec and yields an empty list instead of throwing; sorting makes the
    // first entry and whole-list comparisons stable.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const std::string& path) { return scheduler_test::ReadBytes(path); }

bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        // Each part is searched from the end of the previous match, so "a b c" with {"b", "a"}
        // fails on "a", and the first missing part is reported.
        at = text.find(part, at);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not found in order: " << part;
            return false;
        }
        at += part.size();
    }
    return true;
}

bool ZipTestsGood(const std::string& zip, std::string* output) {
    const test_support::TempFolder temp("unzip");
    const std::string out = temp / "unzip.txt";
    os::ProcessOptions options;
    options.stdoutPath = out;
    options.stderrPath = out;
    // Both of unzip's streams go to one file, which becomes the returned listing; exit code 0
    // means every entry tested good.
    const int code = os::RunAndWait("/usr/bin/unzip", {"-t", zip}, options);
    *output = Read(out);
    return code == 0;
}

std::vector<std::pair<std::string, std::string>> ExpectZipsSentWhole(NightStation& night) {
    std::vector<std::pair<std::string, std::string>> zips;
    // No zip may remain in Submitted. Each zip in Transmitted must match its FTP upload byte for
    // byte, and is returned with its unzip -t listing.
    EXPECT_TRUE(NightStation::Names(night.Path("Submitted")).empty());
    for (const std::string& zip : NightStation::Names(night.Path("Transmitted"))) {
        EXPECT_EQ(Read(night.Ftp().Home() + "upload/" + zip), Read(night.Path("Transmitted/" + zip))) << zip;
        std::string unzip;
        EXPECT_TRUE(ZipTestsGood(night.Path("Transmitted/" + zip), &unzip)) << unzip;
        zips.emplace_back(zip, unzip);
    }
    return zips;
}

}  // namespace night_test
