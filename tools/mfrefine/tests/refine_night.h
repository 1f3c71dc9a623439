#pragma once
// A folder for one run of mfrefine: the search settings in the working folder, an FF folder
// with the streaks' FF files, a CAL folder, and the detection file written by the library.
#include <string>
#include <vector>

#include "common/detections/ftp_detectinfo.h"
#include "tests/support/child.h"
#include "tests/support/station/detection_files.h"
#include "tests/support/temp_folder.h"
#include "tools/mfrefine/tests/synthetic_streak.h"

namespace streaktest {

class RefineNight {
public:
    RefineNight();

    std::string Root() const { return folder_.Folder(); }
    std::string FFFolder() const { return folder_.Folder() + "FF/"; }
    std::string CALFolder() const { return folder_.Folder() + "Cal/"; }

    // Both passes' settings files (20 particles, 60 sweeps unless given).
    void WriteConfigs(int particles = 20, int sweeps = 60);

    // Writes the detection file with these tracks as Root() + name; its path.
    std::string WriteDetectionFile(const std::vector<common::detections::FTPMeteorRecord>& tracks,
                                   const std::string& name = "FTPdetectinfo_test.txt");

    // Runs mfrefine in Root() with the arguments.
    test_support::ChildResult Run(const std::vector<std::string>& args) const;

private:
    test_support::TempFolder folder_;
};

}  // namespace streaktest
