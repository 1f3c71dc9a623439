#pragma once
// The controller's handlers run in this process on a temporary station, each handler pressed
// through the input script, with the recorder standing in for the programs it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "controller/orvi_gui.h"
#include "lib/station/log.h"
#include "platform/forms/forms_log.h"
#include "platform/kit/input_script.h"
#include "station_fixture.h"
#include "tools/ffsheet/tests/ffsheet_fixture.h"

namespace orvigui::testing {

class PipelineTest : public ::testing::Test {
protected:
    PipelineTest() : station_("pipeline") {
        records_ = station_.Root() / "records.txt";
        // A station that the start-up can read without a captured session.
        station_.Write("OrviGUI.ini", "");
        station_.Write("DonglesConfig.txt", "no devices\r\n");
        Set("ORVI_RECORDER_LOG", records_.string());
        forms::SetFormsLog([](const std::string& line) { station::WriteLogLine(line); });
        // The desktop opener is the recorder too.
        std::filesystem::create_directories(station_.Root() / "path");
        std::filesystem::copy_file(std::string(ORVI_BIN_DIR) + "/recorder", station_.Root() / "path" / "xdg-open");
        const char* path = std::getenv("PATH");
        Set("PATH", (station_.Root() / "path").string() + ":" + (path != nullptr ? path : ""));
    }
    ~PipelineTest() override {
        gui_.reset();
        kit::SetActiveInputScript(nullptr);
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        forms::SetFormsLog({});
        station::SetLogFileName("");
    }

    // An environment setting for this test, restored afterwards.
    void Set(const std::string& name, const std::string& value) {
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The recorder as a program of the station, with its exit code and the files it leaves.
    void Program(const std::string& name, int code = 0, const std::string& effects = "") {
        station_.Program(name);
        Set("ORVI_RECORDER_" + name, std::to_string(code));
        if (!effects.empty()) Set("ORVI_RECORDER_" + name + "_DO", effects);
    }

    // Makes the controller, presses a button whose handler runs `body`, answers the dialogs
    // with the script's lines, and closes the window. Returns the program's exit code.
    int Press(const std::function<void(OrviGui&)>& body, const std::string& answers = "") {
        gui_ = std::make_unique<OrviGui>(station_.Path());
        gui_->Form().SetHandler("FTP", [this, body] {
            body(*gui_);
            gui_->Form().Close();
        });
        script_ = std::make_unique<kit::InputScript>(
            kit::InputScript::Parse("press ManualMode\npress FTP\n" + answers, "pipeline.script"));
        kit::SetActiveInputScript(script_.get());
        return gui_->Run();
    }

    // The argument lists of every start of the program, in order.
    std::vector<std::vector<std::string>> Starts(const std::string& name) const {
        std::vector<std::vector<std::string>> starts;
        std::istringstream lines(ReadFile(records_));
        bool mine = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("start\t", 0) == 0) {
                mine = line.rfind("start\t" + name + "\t", 0) == 0;
                if (mine) starts.emplace_back();
            } else if (mine && line.rfind("arg\t", 0) == 0) {
                starts.back().push_back(line.substr(line.find('\t', 4) + 1));
            }
        }
        return starts;
    }
    // A real FF file by its name (FF_cccccc_YYYYMMDD_hhmmss_mmm_fffffff.bin) in a folder of the
    // station: a small dim sky with one bright dot, written by the library, for the programs
    // that read FF files for real.
    void RealFF(const std::string& relativeFolder, const std::string& name, int rows = 40, int cols = 64) const {
        const std::string folder = (station_.Folder() / relativeFolder).string() + "/";
        std::filesystem::create_directories(folder);
        const int camera = std::stoi(name.substr(3, 6));
        const ffsheet_test::Stamp t{std::stoi(name.substr(10, 4)), std::stoi(name.substr(14, 2)),
                                    std::stoi(name.substr(16, 2)), std::stoi(name.substr(19, 2)),
                                    std::stoi(name.substr(21, 2)), std::stoi(name.substr(23, 2)),
                                    std::stoi(name.substr(26, 3))};
        const std::string written = ffsheet_test::WriteFF(folder, camera, t, rows, cols, rows / 2, cols / 2);
        std::filesystem::rename(folder + written, folder + name);
    }
    std::string Log() const { return station_.Log(); }
    // The log lines in order (each a substring of a line of the log, later than the one before).
    void ExpectInOrder(const std::vector<std::string>& lines) const {
        const std::string log = Log();
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
            at = found + line.size();
        }
    }

    Station station_;
    std::filesystem::path records_;
    std::unique_ptr<OrviGui> gui_;
    std::unique_ptr<kit::InputScript> script_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace orvigui::testing
