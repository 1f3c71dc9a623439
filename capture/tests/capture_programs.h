#pragma once
// Every capture program side by side: its station (each program's own test station) and its
// command line with the values that all of them take.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/grab2255/tests/grab2255_process.h"
#include "capture/grab812/tests/station_812.h"
#include "capture/grab817/tests/station_817.h"
#include "capture/grabusb/tests/grabusb_process.h"
#include "lib/capture/tests/program_station.h"

namespace capture_programs_test {

// The values of a command line as words, so that a test can put any word in any place.
struct Words {
    std::string archiveFlag = "1";
    std::string camera = "";      // the first camera (empty: the program's own)
    std::string processes = "1";
    std::string duration = "0.001";
};

struct CaptureProgram {
    const char* name;
    // The folder below ORVI/ that takes the night's archive copies.
    const char* archive;
    // (shared: the station is deleted as what it was made)
    std::function<std::shared_ptr<capture_test::ProgramStation>()> station;
    // The arguments after the program name, ending with the base folder.
    std::function<std::vector<std::string>(const Words&, const std::string& base)> args;
};

inline std::string Or(const std::string& word, const std::string& otherwise) { return word.empty() ? otherwise : word; }

// grab2255, grabusb, grab812, grab812dec and grab817, on stations with short FF blocks.
inline std::vector<CaptureProgram> CapturePrograms() {
    return {
        {"grab2255", "ArchivedFiles",
         [] { return std::make_shared<grab2255_test::TestStation>("programs_grab2255", 32); },
         [](const Words& w, const std::string& base) {
             return std::vector<std::string>{w.archiveFlag, Or(w.camera, "101"), "102", "103", "104",
                                             w.processes, w.duration, base};
         }},
        {"grabusb", "ArchivedFiles",
         [] { return std::make_shared<grabusb_test::TestStation>("programs_grabusb", 32); },
         [](const Words& w, const std::string& base) {
             return std::vector<std::string>{w.archiveFlag, w.processes, w.duration, base};
         }},
        {"grab812", "ArchivedFiles", [] { return std::make_shared<grab812_test::Station812>(8, 16); },
         [](const Words& w, const std::string& base) {
             return std::vector<std::string>{"Sensoray812_config.txt", w.archiveFlag,
                                             Or(w.camera, std::to_string(grab812_test::kFirst)), w.processes,
                                             w.duration, base};
         }},
        {"grab812dec", "ArchivedFiles", [] { return std::make_shared<grab812_test::Station812>(16, 16); },
         [](const Words& w, const std::string& base) {
             return std::vector<std::string>{"Sensoray812_config.txt", w.archiveFlag,
                                             Or(w.camera, std::to_string(grab812_test::kFirst)), w.processes,
                                             w.duration, base};
         }},
        // No archive flag: one FF file per camera is copied into its backup folder.
        {"grab817", "FFbackupFiles", [] { return std::make_shared<grab817_test::Station817>(); },
         [](const Words& w, const std::string& base) {
             return std::vector<std::string>{Or(w.camera, std::to_string(grab817_test::kFirst)), w.processes,
                                             w.duration, base};
         }},
    };
}

}  // namespace capture_programs_test
