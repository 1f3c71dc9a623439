/*
 * Prepares a temporary station folder for one mfrefine run and starts the suite's mfrefine program
 * as a child process in it. The constructor creates the FF and CAL subfolders before it writes
 * both passes' settings files. WriteDetectionFile hands both subfolder paths to the station maker,
 * and Run starts the child with Root() as its working folder.
 */
#include "tools/mfrefine/tests/refine_night.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/station/detection_files.h"

using common::detections::FTPMeteorRecord;

namespace streaktest {

RefineNight::RefineNight() {
    // create_directories also succeeds when the folder already exists, so building a second
    // RefineNight on the same folder does not fail here.
    std::filesystem::create_directories(FFFolder());
    std::filesystem::create_directories(CALFolder());
    WriteConfigs();
}

// Both passes get identical settings text, and a later call overwrites the files the constructor
// wrote with the defaults.
void RefineNight::WriteConfigs(int particles, int sweeps) {
    test_support::WriteAll(Root() + "PSO_MatchedFilter_Pass1_Config.txt", PassConfigText(particles, sweeps));
    test_support::WriteAll(Root() + "PSO_MatchedFilter_Pass2_Config.txt", PassConfigText(particles, sweeps));
}

std::string RefineNight::WriteDetectionFile(const std::vector<FTPMeteorRecord>& tracks, const std::string& name) {
    const std::string path = Root() + name;
    std::string error;
    // EXPECT rather than ASSERT: a failed write is recorded with the writer's reason, but the path
    // is still returned.
    EXPECT_TRUE(station_maker::WriteDetectionFile(path, FFFolder(), CALFolder(), tracks, &error)) << error;
    return path;
}

test_support::ChildResult RefineNight::Run(const std::vector<std::string>& args) const {
    // The program path comes first as argv[0], followed by the caller's arguments in their given
    // order.
    std::vector<std::string> argv{test_support::SuiteProgram("mfrefine")};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::ChildOptions options;
    options.workingFolder = Root();
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    options.env["ORVI_CLOCK_SPEED"] = "1000";
    // A run that takes longer than 300 seconds is stopped by the child runner's limit.
    options.limitSeconds = 300.0;
    return test_support::RunChild(argv, options);
}

}  // namespace streaktest
