/*
 * Builds a whole station tree in a temporary folder, plus a Duskwatch whose state already points
 * at that night, so a submission test only calls one handler and then inspects the files, the log
 * and the window. The constructor writes the sessions, the CAL folder and OrviGUI.ini, opens the
 * night's log under its submission name, and fills the scheduler state through BeginNightRun.
 * RecordingView turns each window call into an event string. ZipEntries, InOrder and the small
 * helpers read back what the run produced.
 */
#pragma once
// A station folder after a night, ready for its submission: a captured session with FF files
// and CameraTimeOffsets.txt, its archived folder with the merged detection file (made by the
// common library) and the operator's notes, the CAL files the detection file names, the
// night's log, and Duskwatch's state as the night run and the post-processing leave it. The
// window is a recording view.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/detections/ftp_detectinfo.h"
#include "lib/station/log.h"
#include "scheduler/duskwatch.h"
#include "tests/support/files.h"
#include "tests/support/station/detection_files.h"
#include "tests/support/temp_folder.h"

namespace submission_test {

namespace fs = std::filesystem;

// The session folder name, the submission folder name (with the camera number inside the date and
// time) and the CAL file that state.calLines names. They agree with camera 000101 and the date in
// the FF file names below.
inline constexpr char kSession[] = "2024_12_10_22_00_00";
inline constexpr char kSubmission[] = "2024_12_10_000101_22_00_00";
inline constexpr char kCalFile[] = "CAL_000101_20241210_021000_000.txt";

// What the handlers did to the window, in order.
class RecordingView : public scheduler::DuskwatchView {
public:
    // Keeps the latest caption of each control for Caption and also appends "control=text" to
    // events, so a test can check both the final text and the sequence.
    void SetCaption(const std::string& control, const std::string& text) override {
        captions[control] = text;
        events.push_back(control + "=" + text);
    }
    std::string Caption(const std::string& control) const override {
        auto it = captions.find(control);
        return it == captions.end() ? std::string() : it->second;
    }
    void SetVisible(const std::string& control, bool visible) override {
        events.push_back(control + (visible ? " shown" : " hidden"));
    }
    // Only position and maximum are recorded, as "control position/maximum"; the second argument
    // is dropped.
    void SetProgress(const std::string& control, int64_t, int64_t maximum, int64_t position) override {
        events.push_back(control + " " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void Repaint() override { ++repaints; }
    void ErrorBox(const std::string& text) override { events.push_back("ErrorBox " + text); }
    // Throws instead of ending the process, so a test sees a halt as an exception carrying the
    // exit code.
    [[noreturn]] void Halt(int exitCode) override {
        throw std::runtime_error("Halt " + std::to_string(exitCode));
    }

    bool Saw(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }

    std::map<std::string, std::string> captions;
    std::vector<std::string> events;
    int repaints = 0;
};

class SubmissionStation {
public:
    // The member initialisers rely on root being declared before station and logs, so the
    // temporary folder exists when its path is read.
    explicit SubmissionStation(const std::string& logsFolderName = "logs")
        : station(root.Folder() + "ORVI/"), logs(station + logsFolderName + "/") {
        captured = station + "CapturedFiles/" + kSession;
        archived = station + "ArchivedFiles/" + kSession;
        submission = station + "SubmissionFiles/" + kSubmission;
        fs::create_directories(logs);
        fs::create_directories(station + "Cal");
        fs::create_directories(captured);
        fs::create_directories(archived);
        // Two FF files of camera 101 and one of camera 102; the 230002 file is also copied into
        // the archive and listed in extraBinList.
        for (const char* ff : {"FF_000101_20241210_220000_000_0000000.bin", "FF_000101_20241210_230002_000_0090112.bin",
                               "FF_000102_20241210_220001_000_0000000.bin"}) {
            Write(captured + "/" + ff, std::string("FF bytes of ") + ff);
        }
        Write(captured + "/CameraTimeOffsets.txt", "000101 0.0\r\n");
        Write(archived + "/FF_000101_20241210_230002_000_0090112.bin", "archived FF");
        Write(archived + "/User_Notables_000101_2024_12_10_22_00_00.txt", "A bright one at 23:00\r\n");
        Write(station + "Cal/" + kCalFile, "CAL file of 000101\r\n");
        Write(station + "Cal/CAL_000102_20241209_021000_000.txt", "CAL file of 000102\r\n");
        detectInfo = archived + "/FTPdetectinfo_2024_12_10_22_00_00.txt";
        std::string error;
        // An empty record list still yields a detection file; a failure throws, so the test stops
        // in setup rather than later on a missing file.
        if (!station_maker::WriteDetectionFile(detectInfo, archived + "/", station + "Cal/",
                                               std::vector<const common::detections::FTPMeteorRecord*>{}, &error)) {
            throw std::runtime_error("detection file: " + error);
        }
        Ini("ftpupload=false\r\n");

        // The night's log, as the night run renamed it after the capture.
        station::SetLogFileName(logs + "DuskwatchGUI_" + kSubmission + ".log");
        station::CreateLogFile();
        station::WriteLogLine("Night run before the submission");

        // Members are destroyed in reverse order, so duskwatch goes before the view and root it
        // was built with.
        duskwatch = std::make_unique<scheduler::Duskwatch>(view);
        scheduler::SchedulerState& state = duskwatch->State();
        state.stationFolder = station;
        state.stationCamera = 101;
        scheduler::NightRun& night = state.BeginNightRun();
        night.capturedSession = captured;
        night.archivedSession = archived;
        night.sessionName = kSession;
        night.sessionCameras = {101, 102};
        state.detectInfoFile = detectInfo;
        state.calLines = {std::string(kCalFile) + "   "};
        state.extraBinList = {captured + "/FF_000101_20241210_230002_000_0090112.bin"};
        state.notes = {"22:00:05 : Capturing terminated : Error 0 - Normal completion"};
    }
    // Clears the process-wide log file name the constructor set, before root's folder is removed.
    ~SubmissionStation() { station::SetLogFileName(""); }

    void Ini(const std::string& text) const { Write(station + "OrviGUI.ini", text); }
    static void Write(const std::string& path, const std::string& text) { test_support::WriteAll(path, text); }
    static std::string Read(const std::string& path) { return test_support::ReadAll(path); }

    // The log as it goes on in the submission.
    std::string Log() const { return Read(submission + "/Logs/DuskwatchGUI_" + kSubmission + ".log"); }

    // The bare names of a folder's entries, sorted.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        // The error_code overload turns a missing folder into an empty list instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TempFolder root;
    std::string station, logs, captured, archived, submission, detectInfo;
    RecordingView view;
    std::unique_ptr<scheduler::Duskwatch> duskwatch;
};

// The entries of a zip, by name, with their bytes; empty when it cannot be read.
inline std::map<std::string, std::string> ZipEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    int code = 0;
    // Any failure to open returns an empty map, as does a zip with no entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
        // Each entry is sized from its stat and zero-filled, so an entry that cannot be opened, or
        // is read short, keeps zeros in the missing bytes.
        std::string bytes(stat.size, '\0');
        if (zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
        }
        entries[stat.name] = bytes;
    }
    zip_discard(archive);
    return entries;
}

inline std::vector<std::string> EntryNames(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) names.push_back(name);
    return names;
}

// Every line, the last included, ends with one newline; an empty list gives an empty string.
inline std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Lines must appear in the text in this order.
inline ::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
    // Each search starts just past the previous match, so a line expected twice must occur twice.
    // For lines {"A", "B"}, the text "B A" fails on B.
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << line << "\n" << text;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace submission_test
