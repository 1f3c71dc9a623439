// spotter runs here as a real child process on files made in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/grabbers/sky/sky_truth_log.h"
#include "base/clock.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using grabbers::sky::SkyMeteorTruth;
using test_support::Lines;
using test_support::ReadAll;

namespace {

// SetUp names the FF file from this value, so the block's first frame is exactly kBlockMs and the
// truth meteors are placed relative to it.
constexpr int64_t kBlockMs = 1797282185120LL;  // 2026-12-14 ... UT of the FF block's first frame

// Each test gets a fresh temporary folder holding a header-only FF file, a subset file with only
// its header, two CAL files and a truth log of five meteors.
class SpotterTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "Cal");
        os::UtcTime t = os::UtcFromUnixMilliseconds(kBlockMs);
        char name[64];
        std::snprintf(name, sizeof name, "FF_000101_%04d%02d%02d_%02d%02d%02d_%03d_0000512.bin", t.year, t.month, t.day,
                      t.hour, t.minute, t.second, t.millisecond);
        ffName = name;
        // The file is 120 x 160 pixels with 32 frames; a rate1000 of 25000 gives the 25 fps the
        // first test reads back.
        WriteFF(dir / ffName, 120, 160, 32, 25000);
        subset = dir / "FTPdetectinfo_800001_Subset.txt";
        std::ofstream s(subset, std::ios::binary);
        // Eleven header lines ending in CR LF, with a count of zero; headerOnly keeps their bytes
        // so tests can check that spotter only appends after them.
        s << "Meteor Count = 000000\r\n" << std::string(53, '-') << "\r\nProcessed with FTP 2.3 on now\r\n"
          << std::string(53, '-') << "\r\nFF  folder = " << dir.string() << "/\r\nCAL folder = " << (dir / "Cal").string()
          << "/\r\n" << std::string(53, '-') << "\r\nFF  file processed\r\nCAL file processed\r\n"
          << "Cam# Meteor# #Segments fps hnr mle bin Pix/fm Rho Phi\r\n"
          << "Per segment:  Frame# Col Row RA Dec Azim Elev Inten\r\n";
        s.close();
        headerOnly = ReadAll(subset);
        // One calibration before the block and one after it: the earlier one is named.
        std::ofstream(dir / "Cal" / "CAL_000101_20200101_000000_000.txt") << "x";
        std::ofstream(dir / "Cal" / "CAL_000101_20991231_000000_000.txt") << "x";
        truth = dir / "SkyTruth.txt";
        auto add = [&](int camera, int64_t startMs, int frames, double c0, double r0, double c1, double r1) {
            SkyMeteorTruth m;
            m.startUnixMs = startMs;
            m.camera = camera;
            m.frames = frames;
            m.frameRate = 25.0;
            m.startCol = c0, m.startRow = r0, m.endCol = c1, m.endRow = r1;
            m.peakLevel = 150;
            ASSERT_TRUE(grabbers::sky::AppendSkyTruth(truth.string(), m));
        };
        // Worked numbers: 200 ms at 25 fps is 5 frames, so ten frames land on 5 to 14. The second
        // meteor starts 29 x 40 ms in, at frame 29, and only frames 29 to 31 fit a 32-frame block.
        add(101, kBlockMs + 200, 10, 20.0, 30.0, 110.0, 75.0);   // block frames 5..14
        add(101, kBlockMs + 29 * 40, 8, 50.0, 50.0, 60.0, 90.0); // frames 29..31 here, the rest later
        add(102, kBlockMs + 200, 10, 20.0, 30.0, 110.0, 75.0);   // another camera
        add(101, kBlockMs + 600000, 10, 20.0, 30.0, 110.0, 75.0);// ten minutes later
        add(101, kBlockMs - 5 * 40, 6, 10.0, 10.0, 20.0, 20.0);  // only frame 0 here: no track
    }

    // Writes nine int32 values in native byte order, then four zero planes of rows x cols bytes.
    // Spotter reads only the header, so the pixel bytes never matter.
    static void WriteFF(const fs::path& p, int rows, int cols, int frames, int rate1000) {
        std::ofstream out(p, std::ios::binary);
        int32_t h[9] = {-1, rows, cols, frames, 512, 101, 1, 2, rate1000};
        out.write(reinterpret_cast<const char*>(h), sizeof h);
        std::string planes(static_cast<size_t>(4) * rows * cols, '\0');
        out.write(planes.data(), static_cast<std::streamsize>(planes.size()));
    }

    // spotter with only the given environment (and the call log, truth log and settings).
    test_support::ChildOptions Options(const std::vector<std::string>& env, int niceValue = 0) {
        // A clean environment keeps the runner's own ORVI_ variables out. The settings path points
        // at a file that is never created, so no settings file is read unless a test names one.
        test_support::ChildOptions options;
        options.cleanEnvironment = true;
        options.niceValue = niceValue;
        options.env["ORVI_SKY_TRUTH_LOG"] = truth.string();
        options.env["ORVI_SPOTTER_CALLLOG"] = (dir / "calls.txt").string();
        options.env["ORVI_SPOTTER_SETTINGS"] = (dir / "no_settings.txt").string();
        // Entries are KEY=VALUE and replace the defaults above; an empty value still sets the
        // variable.
        for (const auto& e : env) {
            size_t eq = e.find('=');
            options.env[e.substr(0, eq)] = e.substr(eq + 1);
        }
        return options;
    }
    static std::vector<std::string> Argv(std::vector<std::string> args) {
        args.insert(args.begin(), test_support::SuiteProgram("spotter"));
        return args;
    }
    std::unique_ptr<test_support::Child> Start(const std::vector<std::string>& args,
                                               const std::vector<std::string>& env = {}, int niceValue = 0) {
        // Start returns at once; the caller must wait for or kill the child.
        auto child = std::make_unique<test_support::Child>();
        EXPECT_TRUE(child->Start(Argv(args), Options(env, niceValue))) << child->OutputSoFar();
        return child;
    }
    // The exit code, or -1 when it did not exit by itself within the time limit.
    int Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return test_support::RunChild(Argv(args), Options(env)).exitCode;
    }
    std::vector<std::string> StandardArgs() { return {(dir / ffName).string(), subset.string()}; }

    test_support::TempFolder folder;
    fs::path dir = folder.Path(), subset, truth;
    std::string ffName, headerOnly;
};

}  // namespace

// The child runs at nice 7, so the call log must show the nice value the child really had.
TEST_F(SpotterTest, AppendsOneHonestRecordPerMeteorOfTheBlockAndRecordsTheCall) {
    auto c = Start(StandardArgs(), {}, 7);
    auto done = c->Wait(test_support::kPatientSeconds);
    ASSERT_TRUE(done);
    ASSERT_EQ(done->exitCode, 0) << done->output;
    std::string text = ReadAll(subset);
    // Spotter must leave the header, count line included, byte for byte.
    ASSERT_EQ(text.compare(0, headerOnly.size(), headerOnly), 0) << "the header and count line stay";
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    auto lines = Lines(text.substr(headerOnly.size()));
    // Two records: 4 + 10 lines and 4 + 3 lines.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], std::string(55, '-'));
    EXPECT_EQ(lines[1], ffName);
    // The earlier CAL file is named and the later one rejected; only the name's 34 characters are
    // compared, ignoring any padding after it.
    EXPECT_EQ(lines[2].substr(0, 34), "CAL_000101_20200101_000000_000.txt");
    long camera = 0, number = 0, segments = 0;
    double fps = 0;
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "%ld %ld %ld %lf", &camera, &number, &segments, &fps), 4);
    EXPECT_EQ(camera, 101);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(segments, 10);
    EXPECT_DOUBLE_EQ(fps, 25.0);
    double frame = 0, col = 0, row = 0;
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "%lf %lf %lf", &frame, &col, &row), 3);
    EXPECT_DOUBLE_EQ(frame, 5.0);
    EXPECT_DOUBLE_EQ(col, 20.0);
    EXPECT_DOUBLE_EQ(row, 30.0);
    ASSERT_EQ(std::sscanf(lines[13].c_str(), "%lf %lf %lf", &frame, &col, &row), 3);
    EXPECT_DOUBLE_EQ(frame, 14.0);
    EXPECT_DOUBLE_EQ(col, 110.0);
    ASSERT_EQ(std::sscanf(lines[17].c_str(), "%ld %ld %ld", &camera, &number, &segments), 3);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(segments, 3);
    ASSERT_EQ(std::sscanf(lines[20].c_str(), "%lf", &frame), 1);
    // Frame 31 is the block's last frame; the meteor's later frames fall outside the block and are
    // dropped.
    EXPECT_DOUBLE_EQ(frame, 31.0);

    auto calls = Lines(ReadAll(dir / "calls.txt"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(" nice=7 "), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("args=2 \"" + (dir / ffName).string() + "\" \"" + subset.string() + "\""), std::string::npos)
        << calls[0];
}

TEST_F(SpotterTest, ObeysFaultSettings) {
    // The file asks for exit code 5 but is read only by cases that point ORVI_SPOTTER_SETTINGS at
    // it; the others use the fixture's missing file.
    std::ofstream(dir / "spotter_settings.txt") << "# faults for this test\r\nExitCode = 5\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        int exitCode;
        const char* mustHold;  // text the subset file must hold after the header, or "" for nothing
    };
    std::string settingsFile = "ORVI_SPOTTER_SETTINGS=" + (dir / "spotter_settings.txt").string();
    // In the FaultMatch case the block's name does not contain the text, so exit code 7 is not
    // applied and the honest first record (camera 101, meteor 1, 10 segments) appears. In the last
    // case the empty variable clears the file's 5, and the second record's summary is checked.
    const Case cases[] = {
        {"exit code", {"ORVI_SPOTTER_EXITCODE=7"}, 7, ""},
        {"malformed record", {"ORVI_SPOTTER_MALFORMED=1"}, 0, "this is not a summary line"},
        {"fault for other files only", {"ORVI_SPOTTER_EXITCODE=7", "ORVI_SPOTTER_FAULTMATCH=_0009999.bin"}, 0, "000101 0001 0010"},
        {"settings file", {settingsFile}, 5, ""},
        {"environment wins over the file", {settingsFile, "ORVI_SPOTTER_EXITCODE="}, 0, "000101 0002 0003"},
    };
    for (const auto& c : cases) {
        // Each case starts from a subset file that holds only the header.
        std::ofstream(subset, std::ios::binary | std::ios::trunc) << headerOnly;
        EXPECT_EQ(Run(StandardArgs(), c.env), c.exitCode) << c.name;
        std::string added = ReadAll(subset).substr(headerOnly.size());
        if (*c.mustHold == '\0') EXPECT_EQ(added, "") << c.name;
        else EXPECT_NE(added.find(c.mustHold), std::string::npos) << c.name << "\n" << added;
    }
}

TEST_F(SpotterTest, SleepsThroughTheClockAndHangsWhenTold) {
    auto start = std::chrono::steady_clock::now();
    // Sleep is counted in clock milliseconds: at clock speed 10, 4000 of them take about 400 real
    // ms. The test checks only that at least 390 ms passed before the honest record appeared.
    EXPECT_EQ(Run(StandardArgs(), {"ORVI_SPOTTER_SLEEPMS=4000", "ORVI_CLOCK_SPEED=10"}), 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 390.0);
    EXPECT_NE(ReadAll(subset).find("000101 0001 0010"), std::string::npos);

    std::ofstream(subset, std::ios::binary | std::ios::trunc) << headerOnly;
    auto hung = Start(StandardArgs(), {"ORVI_SPOTTER_HANG=1"});
    // Once it has recorded its call it has passed every point where it could have exited.
    test_support::WaitUntil([&] { return Lines(ReadAll(dir / "calls.txt")).size() >= 2; });
    // The two lines are the sleeping run above and the hung one.
    EXPECT_EQ(Lines(ReadAll(dir / "calls.txt")).size(), 2u) << "the hung call was recorded too";
    // Wait(0.3) returning false means the child was still running after 0.3 s.
    EXPECT_FALSE(hung->Wait(0.3)) << "a hung detector is still running";
    hung->Kill();
    // The hang comes before the subset file is opened, so the file keeps only its header.
    EXPECT_EQ(ReadAll(subset), headerOnly);
}

TEST_F(SpotterTest, RefusesBadArgumentsAndFiles) {
    // The name does not parse even though the file holds a valid header, so exit code 3 comes from
    // the name check.
    fs::path badName = dir / "FF_101_garbage.bin";
    WriteFF(badName, 120, 160, 32, 25000);
    // A valid name on a 5-byte file, so the name passes and the header read fails.
    fs::path shortFF = dir / "FF_000101_20261214_210305_120_0000544.bin";
    std::ofstream(shortFF) << "short";
    // All FF cases stop at exit code 3 before the subset path is touched. A missing subset file,
    // and the truth log passed as a subset file, both fail in OpenDetectFile with 61.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"no arguments", {}, 2},
        {"one argument", {(dir / ffName).string()}, 2},
        {"not an FF name", {badName.string(), subset.string()}, 3},
        {"FF file too short", {shortFF.string(), subset.string()}, 3},
        {"missing FF file", {(dir / "FF_000101_20261214_210305_120_0000999.bin").string(), subset.string()}, 3},
        {"missing subset file", {(dir / ffName).string(), (dir / "none.txt").string()}, 61},
        {"not a detection file", {(dir / ffName).string(), truth.string()}, 61},
    };
    // After all cases neither the subset file nor the truth log has changed, and the missing
    // subset path was not created, since OpenDetectFile only reads.
    std::string truthBefore = ReadAll(truth);
    for (const auto& c : cases) EXPECT_EQ(Run(c.args), c.exitCode) << c.name;
    EXPECT_EQ(ReadAll(subset), headerOnly);
    EXPECT_EQ(ReadAll(truth), truthBefore);
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
}
