#pragma once
// A temporary station folder for the controller's tests, and a run of the built OrviGUI on it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "tests/support/files.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"

namespace orvigui::testing {

class Station {
public:
    explicit Station(const std::string& name) : temp_("gui_" + name), root_(temp_.Path()) {
        std::filesystem::create_directories(Folder() / "logs");
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    std::filesystem::path Root() const { return root_; }
    std::filesystem::path Folder() const { return root_ / "ORVI"; }
    std::string Path() const { return Folder().string(); }

    void Write(const std::string& relative, const std::string& text) const {
        std::string error;
        EXPECT_TRUE(station_maker::WriteText((Folder() / relative).string(), text, &error)) << error;
    }
    void Session(const std::string& name) const { std::filesystem::create_directories(Folder() / "CapturedFiles" / name); }
    void FF(const std::string& session, const std::string& camera, const std::string& time) const {
        Write("CapturedFiles/" + session + "/FF_" + camera + "_" + time + ".bin", "ff");
    }
    // The recorder under a program's name in the station folder.
    void Program(const std::string& name) const {
        std::filesystem::copy_file(std::string(ORVI_BIN_DIR) + "/recorder", Folder() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The text of the (only) OrviGUI log of the logs folder.
    std::string Log() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(Folder() / "logs")) {
            text += test_support::ReadAll(entry.path());
        }
        return text;
    }

private:
    test_support::TempFolder temp_;
    std::filesystem::path root_;
};

inline std::string ReadFile(const std::filesystem::path& path) { return test_support::ReadAll(path); }

// The entry names of a zip archive (checked as it is opened); empty when it cannot be read.
inline std::set<std::string> ZipEntryNames(const std::string& path) {
    std::set<std::string> names;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.insert(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_discard(archive);
    return names;
}

// The bytes of a zip archive's entry; nothing when the archive or the entry cannot be read.
inline std::optional<std::string> ZipEntryText(const std::string& path, const std::string& name) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) return std::nullopt;
    std::optional<std::string> text;
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
            std::string bytes(stat.size, '\0');
            if (zip_fread(file, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size())) text = bytes;
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return text;
}

// Waits (generously) until the predicate holds; false when it never did.
template <typename Predicate>
bool WaitFor(Predicate done, double seconds = 60.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Runs the built OrviGUI in the station folder with the script; returns its exit code (or
// nothing when it did not end within the deadline; it is then killed).
inline std::optional<int> RunOrviGui(const Station& station, const std::string& script,
                                     const std::filesystem::path& saveDir,
                                     std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
    std::filesystem::path scriptPath = station.Root() / "orvigui.script";
    std::ofstream(scriptPath) << script;
    os::ProcessOptions options;
    options.workingFolder = station.Path();
    options.stderrPath = (station.Root() / "stderr.txt").string();
    options.stdoutPath = (station.Root() / "stdout.txt").string();
    // The caller's settings change or remove these.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"ORVI_INPUT_SCRIPT", scriptPath.string()},
             {"ORVI_KIT_SAVE_DIR", saveDir.string()},
             {"QT_QPA_PLATFORM", "offscreen"}}) {
        bool given = false;
        for (const auto& change : environment) given = given || change.first == name;
        if (!given) environment.push_back({name, value});
    }
    options.environment = environment;
    os::Process gui;
    if (!gui.Start(std::string(ORVI_BIN_DIR) + "/OrviGUI", {}, options)) return std::nullopt;
    std::optional<int> code = gui.Wait(120000.0);
    if (!code) gui.Kill();
    return code;
}

// One control's line of a save dump: visible, enabled and text, or nothing.
struct ControlDump {
    bool visible = false, enabled = false;
    std::string text;
};
inline std::optional<ControlDump> DumpOf(const std::string& dump, const std::string& name) {
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, name.size() + 1, name + "\t") != 0) continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        if (fields.size() < 4) return std::nullopt;
        return ControlDump{fields[1] == "1", fields[2] == "1", fields[3]};
    }
    return std::nullopt;
}

}  // namespace orvigui::testing
