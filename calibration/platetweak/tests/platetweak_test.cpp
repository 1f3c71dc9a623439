// platetweak as a process on a simulated camera: a still block of the simulated sky, the sky's
// star catalog in the working folder and the truth plate calibrated three days earlier.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "calibration/platetweak/platetweak_run.h"
#include "calibration/platetweak/tests/platetweak_fixture.h"
#include "common/station/camera_sites.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

using common::cal::CALrecord;
using common::cal::ReadCALfile;
using common::station::CameraSiteRecord;

using namespace platetweak_test;
using calibration::kDegPerRad;

namespace {

// Replaces the first number of the CAL file's line that starts with `prefix` (after its "=" or,
// for a coefficient row, after its label) by `value`.
void SpoilValue(const std::string& path, const std::string& prefix, const std::string& value) {
    // Reads the whole CAL file and edits it as one string, so the CRLF line ends it was written
    // with stay as they were.
    std::string text = test_support::ReadAll(path);
    // Searching for the CRLF before the prefix only matches the prefix at the start of a line;
    // adding 2 puts `at` on the line's first character.
    size_t at = text.find("\r\n" + prefix) + 2;
    size_t eq = text.find('=', at);
    // If an '=' comes before this line's CR, the value starts after it (as in " Cal center RA =
    // ..."); otherwise the line is a coefficient row with no '=', and the value starts right after
    // its label, e.g. after " x    ".
    size_t start = eq < text.find('\r', at) ? eq + 1 : at + prefix.size();
    start = text.find_first_not_of(' ', start);
    // Replaces just the first number, up to the next blank or CR, so the other numbers on a
    // coefficient row are kept.
    text.replace(start, text.find_first_of(" \r", start) - start, value);
    // Binary mode writes the edited text back byte for byte over the old file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs the platetweak binary as a child process. The simulated FF block and star catalog are made
// once for the whole suite, while each test gets its own CAL folder.
class Platetweak : public ::testing::Test {
protected:
    // Rendering the block is shared by every test, so it happens once. A failed ASSERT here ends
    // only this function, with the error text shown.
    static void SetUpTestSuite() {
        temp_ = new test_support::TempFolder("platetweak");
        root_ = new fs::path(temp_->Path());
        fs::create_directories(*root_ / "ff");
        std::string error;
        // The simulator writes the FF block of channel 0 starting at kStart into the ff folder;
        // the trailing slash marks it as a folder. An empty returned path means it failed.
        ASSERT_FALSE(sky::RenderSkyFFfile(Config(), 0, kStart, (*root_ / "ff").string() + "/", &error).empty()) << error;
        // The catalog goes in the root, which SetUp makes the working folder.
        ASSERT_TRUE(sky::WriteSkyCatalog((*root_ / "STARS8TH_VBVRI.txt").string(), 5, 0.8, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete root_;
        delete temp_;
    }
    // Names the CAL folder after the running test, so no test sees another test's CAL files.
    void SetUp() override {
        cal_ = *root_ / ("Cal_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(cal_);
        // The log lives in the shared ff folder and runs append to it. Removing it here means
        // LastCameraLine and the block checks see only this test's runs.
        fs::remove(Log());
        // The catalog is read from the working folder, which the child inherits.
        fs::current_path(*root_);
    }
    void TearDown() override { fs::remove_all(cal_); }

    // platetweak writes its log beside the FF file it is given, as the corrupt-FF case shows by
    // reading the log in its own folder.
    fs::path Log() const { return *root_ / "ff" / "NudgeCalUpdate.log"; }
    std::string FF() const { return (*root_ / "ff" / kFFname).string(); }

    // Arguments are the minimum star count, the desired mean O-C in arcmin, the CAL folder, the FF
    // file and, optionally, RA, Dec and roll offsets in degrees. Without the offsets the nudge is
    // interactive and takes its keys from the script.
    test_support::ChildResult Run(std::vector<std::string> args, const std::string& script = "") {
        args.insert(args.begin(), std::string(ORVI_BIN_DIR) + "/platetweak");
        test_support::ChildOptions options;
        // Runs Qt without a display.
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        if (!script.empty()) {
            fs::path path = cal_ / "script.txt";
            std::ofstream(path) << script;
            // The script goes into the per-test folder and its path is passed through the
            // environment; lines like "key Z" or "wait N" drive the nudge.
            options.env["ORVI_INPUT_SCRIPT"] = path.string();
        }
        return test_support::RunChild(args, options);
    }

    // Raw static pointers, so the folder lives from SetUpTestSuite to TearDownTestSuite and is
    // shared across tests.
    static test_support::TempFolder* temp_;
    static fs::path* root_;
    fs::path cal_;
};

test_support::TempFolder* Platetweak::temp_ = nullptr;
fs::path* Platetweak::root_ = nullptr;

}  // namespace

TEST_F(Platetweak, CalibratesFromTheTruthOfThreeDaysBefore) {
    WriteCal(cal_, kStart - 3 * kDay);
    // Zero offsets, so the previous plate is used as written.
    auto result = Run({"50", "2.0", cal_.string(), FF(), "0", "0", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(fs::exists(cal_ / kNewCal)) << result.output;
    // The log block, in order.
    std::string log = test_support::ReadAll(Log());
    // Each part must be found at or after the previous match, so this checks the order of the log
    // block. The texts, spelling included, must match the program's output verbatim.
    const char* order[] = {"==========", "FF  folder = ", "CAL folder = ", "Minumum number of stars required = 50",
                           "User desired mean O-C in arcmin  = 2.000000", "Nudge Calibrating Cam Number 42",
                           "  Previous calibration file was CAL_000042_20261211_030000_000.txt",
                           "    FF_000042_20261214_030000_000_0000000.bin \r\n", "Nudge Calibration of Cam Number 42",
                           "Auto Calibrating Cam Number 42", "Nstars=", "##########", "Camera 000042  0  "};
    size_t at = 0;
    for (const char* part : order) {
        size_t next = log.find(part, at);
        ASSERT_NE(next, std::string::npos) << "missing after " << at << ": " << part << "\n" << log;
        at = next;
    }
    // The new CAL file's name must appear on its own CRLF-ended log line, after two blanks.
    EXPECT_NE(log.find(std::string("  ") + kNewCal + "\r\n"), std::string::npos);
    // Summary fields: "Camera", the camera number, a flag (0 is success), a star count, and at
    // index 6 the new CAL file's name.
    auto fields = LastCameraLine(Log());
    ASSERT_GE(fields.size(), 7u);
    EXPECT_EQ(fields[1], "000042");
    EXPECT_EQ(fields[2], "0");
    EXPECT_GE(std::stoi(fields[3]), 50);
    EXPECT_EQ(fields[6], kNewCal);
    // The new calibration maps the frame as the truth does.
    auto cal = std::make_unique<CALrecord>();
    CameraSiteRecord site;
    // Reads back the file platetweak wrote.
    ReadCALfile((cal_ / kNewCal).string(), *cal, site);
    EXPECT_EQ(cal->fitOrder, 3);
    sky::SkyConfig c = Config();
    const int64_t middle = sky::SkyBlockMiddleUnixMs(kStart, c.frameRate);
    // The truth is the sky's plate at the block's middle, the same time the new CAL file is named
    // for.
    CALrecord truth = sky::SkyPlateCalRecord(sky::SkyChannelPlate(c, 0, middle), 42, middle, c.frameRate, kSite);
    double worst = 0.0;
    // Columns 64 to 576 and rows 48 to 432, both in steps of 32, give 17 × 13 = 221 sample points.
    for (double col = 64; col <= 576; col += 32)
        for (double row = 48; row <= 432; row += 32) {
            double ra, dec, raT, decT;
            calibration::PixelToRADec(*cal, col, row, ra, dec);
            calibration::PixelToRADec(truth, col, row, raT, decT);
            // The separation is turned into arcminutes and divided by the truth's plate scale, so
            // the 0.1 bound is a tenth of that scale.
            worst = std::fmax(worst, calibration::AngularDistance(ra, dec, raT, decT) * kDegPerRad * 60.0 /
                                         truth.plateScaleArcmin);
        }
    EXPECT_LT(worst, 0.1);
}

TEST_F(Platetweak, NudgeOffsetsBringADisturbedCalibrationBack) {
    // The first two rows pass the negated disturbance as offsets and must succeed. The third
    // leaves a 0.6° RA error uncorrected and must fail with code 1.
    struct Row { double dRa, dDec, rot; bool corrected; int code; } rows[] = {
        {0.6, 0.0, 0.0, true, 0}, {0.0, -0.5, 1.5, true, 0}, {0.6, 0.0, 0.0, false, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.dRa << " " << row.dDec << " " << row.rot << " " << row.corrected);
        // A fresh folder per row, so the only previous calibration is this row's. The log is kept,
        // but its last Camera line is always this row's.
        fs::remove_all(cal_);
        fs::create_directories(cal_);
        WriteCal(cal_, kStart - 3 * kDay, row.dRa, row.dDec, row.rot);
        std::vector<std::string> args{"50", "2.0", cal_.string(), FF(), "0", "0", "0"};
        if (row.corrected) {
            args[4] = std::to_string(-row.dRa);
            args[5] = std::to_string(-row.dDec);
            args[6] = std::to_string(-row.rot);
        }
        auto result = Run(args);
        EXPECT_EQ(result.exitCode, row.code) << result.output;
        auto fields = LastCameraLine(Log());
        ASSERT_GE(fields.size(), 5u);
        // The summary's flag follows the exit code.
        EXPECT_EQ(fields[2], row.code == 0 ? "0" : "1");
        if (row.code != 0) {
            EXPECT_NE(result.output.find("No valid minumum star count"), std::string::npos);
            std::string log = test_support::ReadAll(Log());
            EXPECT_NE(log.find("FF file did not meet calibration criteria"), std::string::npos);
            // A failed run writes no new CAL file.
            EXPECT_FALSE(fs::exists(cal_ / kNewCal));
        }
    }
}

TEST_F(Platetweak, NudgeKeysByScriptEqualTheOffsets) {
    // Disturbed by 30 key steps of RA and 10 of roll; the keys and the offsets undo it alike.
    const int k = 30, m = 10;
    // The test counts one Z step as 0.0002 rad of RA and one ^R step as 0.1° of roll. So dRa = 30
    // × 0.0002 × 180/π ≈ 0.3438° and rot = 1.0°.
    const double dRa = k * 0.0002 * 180.0 / M_PI, rot = m * 0.1;
    // The plate is disturbed by the negatives, so keys or offsets of +dRa and +rot undo it.
    WriteCal(cal_, kStart - 3 * kDay, -dRa, 0.0, -rot);
    std::string script;
    for (int i = 0; i < k; ++i) script += "key Z\n";
    for (int i = 0; i < m; ++i) script += "key ^R\n";
    script += "key ^P\n";
    // Four arguments, so the nudge is driven by the keys; ^P ends the key sequence.
    auto keyed = Run({"50", "2.0", cal_.string(), FF()}, script);
    ASSERT_EQ(keyed.exitCode, 0) << keyed.output;
    auto byKeys = LastCameraLine(Log());
    std::string keyedCal = test_support::ReadAll(cal_ / kNewCal);
    // Without this, the new file would be the newest CAL near the block and the second run would
    // start from it, not from the same disturbed plate.
    fs::remove(cal_ / kNewCal);
    char ra[32], r[32];
    // Twelve decimals carry the offsets closely enough that both runs should write byte-identical
    // results.
    std::snprintf(ra, sizeof ra, "%.12f", dRa);
    std::snprintf(r, sizeof r, "%.12f", rot);
    auto offset = Run({"50", "2.0", cal_.string(), FF(), ra, "0", r});
    ASSERT_EQ(offset.exitCode, 0) << offset.output;
    auto byOffsets = LastCameraLine(Log());
    EXPECT_EQ(byKeys, byOffsets);
    EXPECT_EQ(keyedCal, test_support::ReadAll(cal_ / kNewCal));
}

TEST_F(Platetweak, FailuresLeaveAFlagOneSummary) {
    // No previous CAL file.
    auto none = Run({"50", "2.0", cal_.string(), FF(), "0", "0", "0"});
    EXPECT_EQ(none.exitCode, 1) << none.output;
    EXPECT_NE(test_support::ReadAll(Log()).find("No pre-existing calibration file for camera number 42"), std::string::npos);
    auto fields = LastCameraLine(Log());
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[2], "1");

    // A corrupt FF file (a copy, so the shared block stays good).
    WriteCal(cal_, kStart - 3 * kDay);
    // The corrupt copy sits in its own folder, so its log is written there and not into the shared
    // one.
    fs::path bad = cal_ / "ff";
    fs::create_directories(bad);
    std::ofstream(bad / kFFname) << "not an FF file";
    auto corrupt = Run({"50", "2.0", cal_.string(), (bad / kFFname).string(), "0", "0", "0"});
    EXPECT_EQ(corrupt.exitCode, 1) << corrupt.output;
    EXPECT_NE(corrupt.output.find("is corrupt, restart with another FF file"), std::string::npos);
    fields = LastCameraLine(bad / "NudgeCalUpdate.log");
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[2], "1");

    // A log that cannot be written.
    fs::path blocked = cal_ / "blocked";
    // A directory under the log's name keeps platetweak from opening the log file.
    fs::create_directories(blocked / "NudgeCalUpdate.log");
    // A copy of the good block, so that the log is the only failing part.
    fs::copy_file(FF(), blocked / kFFname);
    auto noLog = Run({"50", "2.0", cal_.string(), (blocked / kFFname).string(), "0", "0", "0"});
    // No summary is checked, since there is no log to hold one.
    EXPECT_EQ(noLog.exitCode, 2) << noLog.output;
    EXPECT_NE(noLog.output.find(" Cannot open log file "), std::string::npos);
}

// A run that ends without deciding (its input script runs out in the nudge, or it is stopped by
// a signal) still closes its log block with a flag-1 summary: the last "Camera" line is never
// the previous run's, which named a CAL file this run did not write.
TEST_F(Platetweak, EveryEndAfterTheStartLeavesThisRunsSummary) {
    // The first run of each row needs this previous calibration.
    WriteCal(cal_, kStart - 3 * kDay);
    struct Row {
        const char* what;
        const char* script;  // the nudge's keys; the run is interactive
        int signal;          // sent once the nudge waits for keys (0: none)
        int code;            // exit code (-1: ended by the signal)
    } rows[] = {
        {"the script runs out in the nudge", "key Z\n", 0, 97},
        {"SIGTERM in the nudge", "wait 600000\nkey ^P\n", SIGTERM, -1},
        {"SIGHUP in the nudge", "wait 600000\nkey ^P\n", SIGHUP, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Afterwards the log holds exactly two blocks: a normal run's and the ended run's.
        fs::remove(Log());
        auto calibrated = Run({"50", "2.0", cal_.string(), FF(), "0", "0", "0"});
        ASSERT_EQ(calibrated.exitCode, 0) << calibrated.output;
        ASSERT_EQ(LastCameraLine(Log()).at(2), "0");
        // The normal run's new CAL file is removed, so the later check can show that the ended run
        // did not write one.
        fs::remove(cal_ / kNewCal);

        fs::path script = cal_ / "script.txt";
        std::ofstream(script) << row.script;
        test_support::ChildOptions options;
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_INPUT_SCRIPT"] = script.string();
        test_support::Child child;
        // No offsets, so the run stops in the interactive nudge.
        ASSERT_TRUE(child.Start({std::string(ORVI_BIN_DIR) + "/platetweak", "50", "2.0", cal_.string(), FF()}, options));
        // The first "Nudge Calibration" line belongs to the normal run. A second one shows this
        // run has reached the nudge, so the signal arrives while it waits for keys.
        if (row.signal != 0) {  // once this run (the log's second block) has reached the nudge
            ASSERT_TRUE(test_support::WaitUntil([&] {
                const std::string log = test_support::ReadAll(Log());
                const size_t first = log.find("Nudge Calibration of Cam Number 42");
                return first != std::string::npos &&
                       log.find("Nudge Calibration of Cam Number 42", first + 1) != std::string::npos;
            }));
            child.Signal(row.signal);
        }
        // An empty result means the child did not end within the wait.
        auto ended = child.Wait(120.0);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->exitCode, row.code) << ended->output;
        EXPECT_EQ(ended->signal, row.signal) << ended->output;
        const std::string log = test_support::ReadAll(Log());
        // The last block start is this run's.
        const size_t thisRun = log.rfind("FF  folder = ");
        ASSERT_NE(thisRun, std::string::npos);
        EXPECT_NE(log.find("##########", thisRun), std::string::npos) << log.substr(thisRun);
        auto fields = LastCameraLine(Log());
        ASSERT_GE(fields.size(), 5u);
        EXPECT_EQ(fields[1], "000042");
        EXPECT_EQ(fields[2], "1");
        // This run's block never names the new CAL file.
        EXPECT_EQ(log.find(kNewCal, thisRun), std::string::npos);
        EXPECT_FALSE(fs::exists(cal_ / kNewCal));
    }
}

// A previous calibration that cannot be used, damaged or holding a value no camera has (a
// latitude or frame rate of 1e300, a plate of 0, ...), ends the run with a flag 1 summary and no
// new CAL file, instead of handing the damage on to one.
TEST_F(Platetweak, AnUnusablePreviousCalibrationLeavesAFlagOneSummary) {
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    std::vector<Row> rows = {
        {"frame rate 0", [](const fs::path& cal) { WriteCal(cal, kStart - 3 * kDay, 0, 0, 0, 0.0); }, "is damaged: line 11: the frame rate value \"0.000\" lies outside 0.1 to 10000"},
        {"damaged text",
         [](const fs::path& cal) {
             std::string path = WriteCal(cal, kStart - 3 * kDay);
             // Same file name, so it is still picked as the previous calibration, but its content
             // is replaced.
             std::ofstream(path, std::ios::trunc) << "Camera number = 42\r\nnot a CAL file\r\n";
         },
         "is damaged"},
        {"centre RA nan",
         [](const fs::path& cal) { SpoilValue(WriteCal(cal, kStart - 3 * kDay), " Cal center RA", "nan"); },
         "is damaged: line 12: the centre RA value \"nan\" is not a finite number"},
        {"x coefficient inf",
         [](const fs::path& cal) { SpoilValue(WriteCal(cal, kStart - 3 * kDay), " x    ", "inf"); },
         "is damaged: line 40: the coefficient row \"x"},
    };
    // Adds a row for each out-of-range damage the station helpers list, each spoiling a freshly
    // written CAL file and expecting that damage's message.
    for (const station_maker::CalDamage& damage : station_maker::OutOfRangeCalDamages())
        rows.push_back({damage.what,
                        [&damage](const fs::path& cal) {
                            ASSERT_TRUE(station_maker::SpoilCalFile(WriteCal(cal, kStart - 3 * kDay), damage));
                        },
                        damage.said});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(cal_);
        fs::create_directories(cal_);
        row.make(cal_);
        auto result = Run({"50", "2.0", cal_.string(), FF(), "0", "0", "0"});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(row.said), std::string::npos) << result.output;
        auto fields = LastCameraLine(Log());
        ASSERT_GE(fields.size(), 3u);
        EXPECT_EQ(fields[2], "1");
        // No new CAL file beside the previous one.
        EXPECT_EQ(std::distance(fs::directory_iterator(cal_), fs::directory_iterator()), 1);
        fs::remove(Log());
    }
}

TEST_F(Platetweak, PreviousCalibrationIsTheNewestUpToAMinuteAfterTheBlock) {
    struct Row { std::vector<int64_t> made; int64_t chosen; } rows[] = {
        {{-kDay, 30000, 120000}, 30000}, {{-kDay, 120000}, -kDay}};
    for (const auto& row : rows) {
        fs::remove_all(cal_);
        fs::create_directories(cal_);
        std::string expected;
        for (int64_t offset : row.made) {
            // Each file is named for its own time, so the chosen one can be recognised by name.
            std::string path = WriteCal(cal_, kStart + offset);
            if (offset == row.chosen) expected = fs::path(path).filename().string();
        }
        auto result = Run({"50", "2.0", cal_.string(), FF(), "0", "0", "0"});
        EXPECT_NE(test_support::ReadAll(Log()).find("  Previous calibration file was " + expected + "\r\n"), std::string::npos)
            << result.output;
        fs::remove(Log());
    }
}

TEST(PlatetweakDecision, EqualOCIsAcceptedAndAWorseSecondPassIsNot) {
    auto best = std::make_unique<CALrecord>();
    best->meanOC = 1.5;
    best->nstars = 60;
    // Equal mean O-C passes; 1.4999 shows the limit is inclusive.
    EXPECT_TRUE(calibration::MeetsCriteria(*best, 1.5));
    EXPECT_FALSE(calibration::MeetsCriteria(*best, 1.4999));
    best->nstars = 0;
    // With no stars a record fails even under a generous O-C limit.
    EXPECT_FALSE(calibration::MeetsCriteria(*best, 2.0));
    auto second = std::make_unique<CALrecord>();
    best->meanOC = 0.5;
    second->meanOC = 0.6;
    // A second pass wins only with a strictly lower mean O-C: 0.6 against 0.5 loses, 0.4 wins.
    EXPECT_FALSE(calibration::SecondPassIsBetter(*best, *second));
    second->meanOC = 0.4;
    EXPECT_TRUE(calibration::SecondPassIsBetter(*best, *second));
}
