// Every capture program on a station whose CameraSites.txt rows place its cameras nowhere: the
// row is refused with its file and line named, and the program ends with the code of an
// unreadable sites file before it captures, detects or merges anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/tests/capture_programs.h"
#include "tests/support/station/station_files.h"

namespace fs = std::filesystem;
using capture_programs_test::CapturePrograms;
using capture_programs_test::Words;

TEST(CaptureProgramSites, ARowOutOfItsBoundsEndsTheProgramBeforeAnyCapture) {
    struct Bad {
        int column;  // 1 latitude, 2 longitude, 3 height
        const char* text;
        const char* refusal;
    };
    const Bad cases[] = {
        {2, "nan", "the longitude value \"nan\" is not a finite number"},
        {1, "95", "the latitude value \"95\" lies outside -90 to 90"},
    };
    for (const auto& program : CapturePrograms()) {
        for (const Bad& bad : cases) {
            SCOPED_TRACE(std::string(program.name) + ", " + bad.text);
            const auto station = program.station();
            ASSERT_TRUE(station->made) << station->problem;
            const std::string sites = (station->root / "ORVI" / "Cal" / "CameraSites.txt").string();
            std::string error;
            ASSERT_TRUE(station_maker::SetSitesColumn(sites, bad.column, bad.text, &error)) << error;
            const test_support::ChildResult run =
                station->Run(program.name, program.args(Words{}, station->Base()), {}, "", 120.0);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(" Sites file " + sites + " is damaged: line 3 (camera "), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find(bad.refusal), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Done with Processing"), std::string::npos) << run.output;
            for (const char* folder : {"CapturedFiles", "ArchivedFiles", "FFbackupFiles"}) {
                if (!fs::exists(station->root / "ORVI" / folder)) continue;
                for (const auto& entry : fs::recursive_directory_iterator(station->root / "ORVI" / folder)) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_TRUE(name.rfind("FF_", 0) != 0 && name.rfind("FTPdetectinfo", 0) != 0)
                        << entry.path() << ": no FF or detection file";
                }
            }
        }
    }
}
