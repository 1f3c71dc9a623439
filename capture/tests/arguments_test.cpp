// The command lines of every capture program: a value that is no number, or a duration no night
// has, is refused with the value named and exit code 1 before any session folder is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/tests/capture_programs.h"

namespace fs = std::filesystem;
using capture_programs_test::CapturePrograms;
using capture_programs_test::Words;

namespace {

struct Refusal {
    const char* what;
    Words words;
    const char* message;  // how the refusal starts
};

const std::vector<Refusal>& Refusals() {
    static const std::vector<Refusal> refusals = {
        {"nan", {.duration = "nan"}, " ERROR ===> the duration \"nan\" is not a number\n"},
        {"inf", {.duration = "inf"}, " ERROR ===> the duration \"inf\" is not a number\n"},
        {"-inf", {.duration = "-inf"}, " ERROR ===> the duration \"-inf\" is not a number\n"},
        {"an option", {.duration = "--frobnicate"}, " ERROR ===> the duration \"--frobnicate\" is not a number\n"},
        {"1e308 hours", {.duration = "1e308"}, " ERROR ===> The duration of 1e308 hours is longer than a capture runs"},
        {"25 hours", {.duration = "25"}, " ERROR ===> The duration of 25 hours is longer than a capture runs"},
        {"-91 degrees", {.duration = "-91"}, " ERROR ===> A sun elevation of -91 degrees does not exist"},
        {"processes", {.processes = "--frobnicate"},
         " ERROR ===> the number of detection processes \"--frobnicate\" is not a number\n"},
    };
    return refusals;
}

}  // namespace

TEST(CaptureProgramArguments, NoNumbersAndImpossibleDurationsAreRefusedBeforeAnyFolder) {
    for (const auto& program : CapturePrograms()) {
        if (std::string(program.name) == "grab812dec") continue;  // grab812's command line
        const auto station = program.station();
        ASSERT_TRUE(station->made) << program.name << ": " << station->problem;
        std::vector<Refusal> refusals = Refusals();
        // The program's own other number: its archive flag, or grab817's first camera.
        if (std::string(program.name) == "grab817")
            refusals.push_back({"camera", {.camera = "--frobnicate"},
                                " ERROR ===> the starting camera number \"--frobnicate\" is not a number\n"});
        else
            refusals.push_back({"archive flag", {.archiveFlag = "--frobnicate"},
                                " ERROR ===> the archive flag \"--frobnicate\" is not a number\n"});
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(std::string(program.name) + ", " + r.what);
            // A night that is wrongly started would wait for ENTER (none comes) or capture on.
            const test_support::ChildResult run =
                station->Run(program.name, program.args(r.words, station->Base()), {}, "", 30.0);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
            for (const char* folder : {"CapturedFiles", "ArchivedFiles", "FFbackupFiles"})
                EXPECT_FALSE(fs::exists(station->root / "ORVI" / folder)) << folder;
        }
    }
}
