// heliofit against independent orbits, its reference frames against ERFA, and its files.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/numeric/suite_random.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tools/heliofit/heliofit_run.h"
#include "tools/heliofit/orbit.h"
#include "tools/heliofit/reference_frames.h"
#include "tools/heliofit/tests/orbit_truth.h"

namespace {

namespace fs = std::filesystem;
using heliofit_test::Meteoroid;
using heliofit_test::Truth;

using test_support::ReadAll;

// The leap-second table of the station's format, from ERFA's own: one line per change.
std::string LeapSecondTable() {
    std::string table;
    // No TAI-UTC is negative, so the first date always gives a line.
    double previous = -1.0;
    static const char* Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int year = 1972; year <= 2030; ++year) {
        for (int month : {1, 7}) {
            double dat = 0.0, djm0 = 0.0, djm = 0.0;
            eraDat(year, month, 1, 0.0, &dat);
            if (dat == previous) continue;
            previous = dat;
            // djm0 + djm is the full Julian date of 0h on the first of the month; e.g. January
            // 2017 gives 2457754.5.
            eraCal2jd(year, month, 1, &djm0, &djm);
            char line[96];
            std::snprintf(line, sizeof line, "%.1f %.1f %s %d\r\n", djm0 + djm, dat,
                          Months[month - 1], year);
            table += line;
        }
    }
    return table;
}

// Each test gets its own temporary folder. The heliofit program runs there, reads its input files
// from it and writes its Orbit_ files into it. Tests that run several cases must clear old files
// between them.
class HeliofitRun : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) {
        test_support::WriteAll(folder_.Path() / name, text);
    }

    // Runs heliofit in the folder with the given standard input; returns its exit code.
    int Run(const std::string& input = "0\n") {
        // The default input "0\n" answers the closing prompt; the error test passes "" so that any
        // read of the console meets end of input instead of waiting.
        test_support::ChildOptions options;
        options.workingFolder = folder_.Folder();
        options.input = input;
        test_support::ChildResult result =
            test_support::RunChild({test_support::SuiteProgram("heliofit")}, options);
        console_ = result.output;
        // EXPECT rather than ASSERT, so the exit code is still returned and checked.
        EXPECT_FALSE(result.timedOut) << "heliofit did not end";
        return result.exitCode;
    }

    const std::string& Console() const { return console_; }

    test_support::TempFolder folder_;
    std::string console_;
};

std::string TrajectoryText(const Meteoroid& m, const Truth& t, const char* seconds,
                           double sigma = 0.0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Date (UTC)          = %04d-%02d-%02d\r\n"
                  "Time (UTC)          = %02d:%02d:%s +- %.3f\r\n"
                  "Radiant RA (deg)    = %.9f +- %.4f\r\n"
                  "Radiant Dec (deg)   = %.9f +- %.4f\r\n"
                  "Speed (km/s)        = %.9f +- %.4f\r\n"
                  "Height (km)         = %.6f +- %.4f\r\n"
                  "Latitude (deg)      = %.9f +- %.4f\r\n"
                  "Longitude E (deg)   = %.9f +- %.4f\r\n",
                  m.year, m.month, m.day, m.hour, m.minute, seconds, sigma, t.observedRaDeg,
                  sigma, t.observedDecDeg, sigma, t.observedSpeed, sigma, m.heightKm, sigma,
                  m.latitudeDeg, sigma, m.longitudeEastDeg, sigma);
    return text;
}

// The data line read back with the format it was written with.
struct DataLine {
    // Date is year, month and day; time is hour, minute, second and hundredths; 33 of the 37
    // doubles are filled.
    long date[3], time[4];
    double v[37];
};

bool ParseDataLine(const std::string& line, DataLine& d) {
    double* v = d.v;
    // Read back with %ld: %li would take "08" for an octal number.
    std::string format = "00001  %04ld-%02ld-%02ld %02ld:%02ld:%02ld.%02ld";
    // 33 doubles plus the 7 integers make the 40 conversions checked below.
    for (int k = 0; k < 33; ++k) format += " %lf";
    int n = 0;
    int used = 0;
    // %n is not counted in the return value and is stored only if scanning gets that far; used
    // starts at 0, so a line cut short fails the size check as well.
    n = std::sscanf(line.c_str(), (format + "%n").c_str(), &d.date[0], &d.date[1], &d.date[2],
                    &d.time[0], &d.time[1], &d.time[2], &d.time[3], v, v + 1, v + 2, v + 3,
                    v + 4, v + 5, v + 6, v + 7, v + 8, v + 9, v + 10, v + 11, v + 12, v + 13,
                    v + 14, v + 15, v + 16, v + 17, v + 18, v + 19, v + 20, v + 21, v + 22,
                    v + 23, v + 24, v + 25, v + 26, v + 27, v + 28, v + 29, v + 30, v + 31,
                    v + 32, &used);
    // sscanf stops after the last number, so equality means nothing follows it on the line.
    EXPECT_EQ(size_t(used), line.size()) << "nothing after the last column";
    return n == 40;
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each line is stored without its CR LF; text after the last CR LF is left out of the result
    // and caught by the check below.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

double AngleDifference(double a, double b) {
    // remainder gives a result in [-180, 180], so 359.995 against 0.005 differs by -0.01, not
    // 359.99.
    return std::remainder(a - b, 360.0);
}

struct OrbitCase {
    const char* name;
    Meteoroid m;
};

// Meteoroid fields run year, month, day, hour, minute, second, latitude, east longitude, height,
// azimuth, elevation, vGeo; the first case is 45 N 5 E at 95 km, radiant at azimuth 40 and
// elevation 60, 59 km/s.
TEST_F(HeliofitRun, RecoversIndependentOrbitsWithinTheirTolerances) {
    const OrbitCase cases[] = {
        {"fast retrograde, northern, 2002", {2002, 8, 12, 22, 30, 12.25, 45.0, 5.0, 95.0, 40.0, 60.0, 59.0}},
        {"medium, southern, 2030", {2030, 12, 14, 1, 15, 40.5, -33.0, 150.0, 90.0, 200.0, 45.0, 33.0}},
        {"slow and low, 2002", {2002, 10, 9, 19, 0, 3.0, 52.0, 10.0, 90.0, 300.0, 12.0, 12.0}},
        {"hyperbolic, 2030", {2030, 11, 17, 4, 0, 0.5, 19.7, -155.0, 100.0, 90.0, 50.0, 71.0}},
        {"prograde, southern site, 2002", {2002, 4, 22, 3, 0, 59.0, -41.0, 175.0, 85.0, 10.0, 35.0, 25.0}},
        {"steep, March 2030", {2030, 3, 2, 12, 45, 30.0, 65.0, -20.0, 90.0, 150.0, 80.0, 45.0}},
    };
    Write("LeapSeconds.txt", LeapSecondTable());
    for (const OrbitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Truth t = heliofit_test::MakeTruth(c.m);
        char seconds[32];
        // Two integer digits and three decimals: 3.0 gives "03.000", 0.5 gives "00.500".
        std::snprintf(seconds, sizeof seconds, "%06.3f", c.m.second);
        Write("TrajectoryParameters.txt", TrajectoryText(c.m, t, seconds));
        // Clears the orbit files of earlier cases so the existence check below sees only this
        // run's file.
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            if (entry.path().filename().string().rfind("Orbit_", 0) == 0) fs::remove(entry.path());
        }
        ASSERT_EQ(Run(), 0) << Console();

        char name[64];
        // Whole seconds are truncated and milliseconds rounded: 12.25 s gives _223012_250 for the
        // first case.
        std::snprintf(name, sizeof name, "Orbit_%04d%02d%02d_%02d%02d%02d_%03d.txt", c.m.year,
                      c.m.month, c.m.day, c.m.hour, c.m.minute, int(c.m.second),
                      int(std::lround(std::fmod(c.m.second, 1.0) * 1000)));
        ASSERT_TRUE(fs::exists(folder_.Path() / name)) << name;
        std::vector<std::string> lines = CrLfLines(ReadAll(folder_.Path() / name));
        // Two heading lines, the rule and the data line.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].rfind("Ver2.3  Observed   Beg Time", 0), 0u);
        DataLine d;
        ASSERT_TRUE(ParseDataLine(lines[3], d)) << lines[3];
        const double* v = d.v;
        // value, sigma pairs: RAgeo DECgeo Vg LambGeo BetaGeo Vh LambHel BetaHel, then SolLong
        // and its 10 s change, q, 1/a, a, e, i, w, Node, Pi.
        EXPECT_NEAR(AngleDifference(v[0], t.raGeoDeg), 0.0, 0.01);
        EXPECT_NEAR(v[2], t.decGeoDeg, 0.01);
        EXPECT_NEAR(v[4], t.vGeo, 0.01);
        EXPECT_NEAR(AngleDifference(v[6], t.lambdaGeoDeg), 0.0, 0.01);
        EXPECT_NEAR(v[8], t.betaGeoDeg, 0.01);
        EXPECT_NEAR(v[10], t.vHelio, 0.01);
        EXPECT_NEAR(AngleDifference(v[12], t.lambdaHelioDeg), 0.0, 0.01);
        EXPECT_NEAR(v[14], t.betaHelioDeg, 0.01);
        EXPECT_NEAR(v[18], t.qAU, 1e-4);
        EXPECT_NEAR(v[20], t.inverseAPerAU, 1e-3);
        EXPECT_NEAR(v[23], t.e, 1e-3);
        EXPECT_NEAR(v[25], t.iDeg, 0.01);
        // Node, perihelion argument and longitude of perihelion grow ill-defined as the
        // inclination nears zero, so the tolerance grows as 1/sin i: i = 30 degrees gives 0.01
        // degree.
        const double perSinI = 0.005 / std::sin(t.iDeg * M_PI / 180.0);
        EXPECT_NEAR(AngleDifference(v[27], t.omegaDeg), 0.0, perSinI);
        EXPECT_NEAR(AngleDifference(v[29], t.nodeDeg), 0.0, perSinI);
        EXPECT_NEAR(AngleDifference(v[31], t.piDeg), 0.0, perSinI);
        if (t.e >= 1.0) {
            // The test expects 999 in the a column whenever the orbit is open.
            EXPECT_NEAR(v[22], 999.0, 0.01) << "an open orbit prints a as 999 AU";
        }
        // Zero sigmas give zero sigmas; the 10-second change of the solar longitude is not one.
        for (int k : {1, 3, 5, 7, 9, 11, 13, 15, 19, 21, 24, 26, 28, 30, 32}) {
            EXPECT_EQ(v[k], 0.0) << "sigma column " << k;
        }
        // The Sun moves about 0.000114 degree in 10 s, 3 % faster or slower with the season.
        EXPECT_NEAR(v[17], 10.0 / 86400.0 * 360.0 / 365.25, 5e-6);
    }
}

TEST_F(HeliofitRun, MillisecondsAreRoundedAndCarried) {
    Write("LeapSeconds.txt", LeapSecondTable());
    const Meteoroid m{2002, 8, 12, 23, 59, 0.0, 45.0, 5.0, 95.0, 40.0, 60.0, 59.0};
    const Truth t = heliofit_test::MakeTruth(m);
    struct Case {
        const char* seconds;
        const char* name;
        const char* time;
    };
    const Case cases[] = {
        {"12.345", "Orbit_20020812_235912_345.txt", "23:59:12.34"},
        {"59.9996", "Orbit_20020813_000000_000.txt", "00:00:00.00"},
    };
    for (const Case& c : cases) {
        Write("TrajectoryParameters.txt", TrajectoryText(m, t, c.seconds));
        ASSERT_EQ(Run(), 0) << Console();
        ASSERT_TRUE(fs::exists(folder_.Path() / c.name)) << c.seconds;
        std::string text = ReadAll(folder_.Path() / c.name);
        EXPECT_NE(text.find(c.time), std::string::npos) << c.seconds;
    }
}

TEST_F(HeliofitRun, EndsWithACodeAndNeverWaitsWhenInputIsMissingOrBad) {
    struct Case {
        const char* name;
        bool trajectory;
        std::string trajectoryText;
        bool leapSeconds;
        std::string leapText;
        int code;
        const char* message;
    };
    const Meteoroid m{2002, 8, 12, 22, 30, 0.0, 45.0, 5.0, 95.0, 40.0, 60.0, 59.0};
    const Truth t = heliofit_test::MakeTruth(m);
    // Every case but those built by with starts from this file, which parses.
    std::string good = TrajectoryText(m, t, "00.000");
    // The good file with one line's value(s) replaced.
    auto with = [&good](const char* label, const char* values) {
        std::string text = good;
        const size_t at = text.find(label);
        const size_t end = text.find("\r\n", at) + 2;
        text.replace(at, end - at, std::string(label) + values + "\r\n");
        return text;
    };
    const std::string badSpeed = with("Speed (km/s)        = ", "fast +- slow");
    const Case cases[] = {
        {"no trajectory file", false, "", true, LeapSecondTable(), 1,
         " Cannot open TrajectoryParameters.txt for reading "},
        {"a line that does not scan", true, badSpeed, true, LeapSecondTable(), 1,
         "TrajectoryParameters.txt line 5 does not hold a speed +- sigma"},
        {"a file cut short", true, good.substr(0, good.find("Height")), true, LeapSecondTable(),
         1, "TrajectoryParameters.txt line 6 does not hold a height +- sigma"},
        {"no leap-second table", true, good, false, "", 1,
         "LeapSeconds.txt not found in heliofit executable folder"},
        {"a table that starts later", true, good, true, "2457754.5 37.0 JAN 2017\r\n", 1,
         "LeapSeconds function only valid after JAN 2017 "},
        {"no answer at the closing prompt", true, good, true, LeapSecondTable(), 0,
         "Enter any number and CR to exit program"},
        // Numbers that scan but mean nothing: refused on their line, never an orbit of nan.
        {"a nan speed", true, with("Speed (km/s)        = ", "nan +- 0.1"), true, LeapSecondTable(), 1,
         "TrajectoryParameters.txt line 5 does not hold a speed +- sigma"},
        {"an inf latitude", true, with("Latitude (deg)      = ", "inf +- 0.1"), true, LeapSecondTable(),
         1, "TrajectoryParameters.txt line 7 does not hold a latitude +- sigma"},
        {"an infinite sigma", true, with("Radiant Dec (deg)   = ", "5.0 +- -inf"), true,
         LeapSecondTable(), 1, "TrajectoryParameters.txt line 4 does not hold a radiant Dec +- sigma"},
        {"seconds far out of range", true, with("Time (UTC)          = ", "1:2:1e300 +- 0.1"), true,
         LeapSecondTable(), 1, "TrajectoryParameters.txt line 2 does not hold a time hh:mm:ss +- sigma"},
        {"no time of day", true, with("Time (UTC)          = ", "25:00:00.0 +- 0.1"), true,
         LeapSecondTable(), 1, "TrajectoryParameters.txt line 2 does not hold a time hh:mm:ss +- sigma"},
        {"a year beyond the calendar", true, with("Date (UTC)          = ", "-2147483648-01-01"), true,
         LeapSecondTable(), 1, "TrajectoryParameters.txt line 1 does not hold a date yyyy-mm-dd"},
        {"a month 13", true, with("Date (UTC)          = ", "2002-13-12"), true, LeapSecondTable(), 1,
         "TrajectoryParameters.txt line 1 does not hold a date yyyy-mm-dd"},
        {"a nan time sigma", true, with("Time (UTC)          = ", "22:30:00.0 +- nan"), true,
         LeapSecondTable(), 1, "TrajectoryParameters.txt line 2 does not hold a time hh:mm:ss +- sigma"},
        {"a leap-second line whose number is infinite", true, good, true, "3000000 10 X inf\r\n", 1,
         "LeapSeconds.txt line 1 does not hold a date, TAI-UTC, a word and a number"},
        {"a leap-second line with a nan value", true, good, true,
         LeapSecondTable() + "2460000.5 nan JAN 2023\r\n", 1,
         "LeapSeconds.txt line 29 does not hold a date, TAI-UTC, a word and a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both inputs are removed before each case so a case that writes neither truly lacks them.
        fs::remove(folder_.Path() / "TrajectoryParameters.txt");
        fs::remove(folder_.Path() / "LeapSeconds.txt");
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            if (entry.path().filename().string().rfind("Orbit_", 0) == 0) fs::remove(entry.path());
        if (c.trajectory) Write("TrajectoryParameters.txt", c.trajectoryText);
        if (c.leapSeconds) Write("LeapSeconds.txt", c.leapText);
        EXPECT_EQ(Run(""), c.code);
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        // A failed run must leave no Orbit_ file in the folder.
        if (c.code != 0) {
            for (const auto& entry : fs::directory_iterator(folder_.Path()))
                EXPECT_NE(entry.path().filename().string().rfind("Orbit_", 0), 0u) << entry.path();
        }
    }
}

TEST(HeliofitLeapSeconds, TakesTheLastLineNotAfterTheDate) {
    test_support::TempFolder folder;
    std::string path = folder / "LeapSeconds.txt";
    test_support::WriteAll(path, LeapSecondTable());
    double djm0 = 0, djm = 0;
    eraCal2jd(2017, 1, 1, &djm0, &djm);
    const double change = djm0 + djm;
    // The entry for a date applies from that date on: exactly on 2017-01-01 it is 37, a microday
    // before it is still 36.
    EXPECT_EQ(heliofit::LeapSeconds(change, path), 37.0) << "on the change date";
    EXPECT_EQ(heliofit::LeapSeconds(change - 1e-6, path), 36.0) << "just before";
    EXPECT_EQ(heliofit::LeapSeconds(change - 400.0, path), 36.0) << "between";
    // 1972 January 1 is JD 2441317.5, so half a day earlier precedes every line and the expected
    // value is 0.
    EXPECT_FALSE(heliofit::LeapSeconds(2441317.0, path)) << "before the first line";
}

TEST(HeliofitFrames, SiderealTimeAndObliquityAgreeWithErfa) {
    // 21 dates about ten years apart, from 1900 to about 2100.
    for (double jd = 2415020.5; jd < 2488070.5; jd += 3652.37) {
        const double gmst = eraGmst82(jd, 0.0) * heliofit_test::RadToDeg;
        // GMST is compared modulo 360 to 1e-6 degree; obliquity to 0.01 arcsecond of the IAU 1980
        // value.
        EXPECT_NEAR(std::remainder(heliofit::GreenwichMeanSiderealTime(jd) - gmst, 360.0), 0.0,
                    1e-6)
            << jd;
        const double obliquity = eraObl80(jd, 0.0) * heliofit_test::RadToDeg;
        EXPECT_NEAR((heliofit::MeanObliquity(jd) - obliquity) * 3600.0, 0.0, 0.01) << jd;
    }
}

TEST(HeliofitMonteCarlo, TrialsAcrossTheEclipticKeepNodeAndPerihelionSigmasSmall) {
    // A radiant a whisker off the ecliptic: trials fall on both sides of it, and each side
    // meets the ecliptic at the other node.
    const Meteoroid m{2002, 3, 20, 23, 0, 0.0, 0.0, 0.0, 90.0, 90.0, 30.0, 20.0};
    Truth t = heliofit_test::MakeTruth(m);
    heliofit::TrajectorySolution nominal;
    nominal.ra = t.observedRaDeg * M_PI / 180.0;
    nominal.dec = t.observedDecDeg * M_PI / 180.0;
    nominal.speed = t.observedSpeed;
    nominal.latitude = 0.0;
    nominal.longitude = 0.0;
    nominal.height = 90.0;
    // 2002-03-20 23:00 UTC; TT adds 32 leap seconds and 32.184 s.
    nominal.jdUTC = 2452354.4583333335;
    nominal.jdTT = nominal.jdUTC + 64.184 / 86400.0;
    heliofit::OrbitRecord orbit = heliofit::ComputeOrbit(nominal);
    // Shift the radiant so the heliocentric latitude sits near zero.
    for (int k = 0; k < 40 && std::fabs(orbit.betaHelio) > 1e-4; ++k) {
        nominal.dec -= orbit.betaHelio * 0.9;
        orbit = heliofit::ComputeOrbit(nominal);
    }
    ASSERT_LT(std::fabs(orbit.betaHelio), 1e-3);

    heliofit::TrajectorySigmas sigmas;
    // Only RA and Dec get sigmas, 0.2 degree each.
    sigmas.ra = sigmas.dec = 0.2 * M_PI / 180.0;
    // A fixed seed makes the trials the same on every run.
    common::numeric::SuiteSrand(1);
    heliofit::OrbitRecord nominalOrbit, orbitSigmas;
    ::testing::internal::CaptureStdout();
    heliofit::OrbitMonteCarlo(nominal, sigmas, nominalOrbit, orbitSigmas);
    std::string trials = ::testing::internal::GetCapturedStdout();
    // Each trial prints one line, and the test expects 100 of them.
    EXPECT_EQ(std::count(trials.begin(), trials.end(), '\n'), 100);
    // Counted half a turn off, half the trials would put these sigmas near 127 degrees.
    EXPECT_LT(orbitSigmas.node * 180.0 / M_PI, 45.0);
    EXPECT_LT(orbitSigmas.perihelionArgument * 180.0 / M_PI, 45.0);
}

}  // namespace
