#include "scheduler/post_processing.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/detections/applied_copy.h"
#include "common/detections/meteor_count_line.h"
#include "common/detections/subset_merge.h"
#include "common/text/format.h"
#include "lib/station/calibration_summary.h"
#include "lib/station/detector_exit_texts.h"
#include "lib/station/ini_keys.h"
#include "common/ff/ff_names.h"
#include "common/text/text_lines.h"
#include "lib/station/log.h"
#include "lib/station/name_times.h"
#include "base/clock.h"
#include "base/events.h"
#include "base/files.h"
#include "base/listing.h"
#include "base/process.h"
#include "base/program_lookup.h"
#include "scheduler/cut_runs.h"
#include "scheduler/date_time.h"
#include "scheduler/detection_merge.h"
#include "scheduler/left_programs.h"
#include "scheduler/mail_job.h"
#include "scheduler/night_files.h"
#include "scheduler/night_stop.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/time_text.h"
#include "scheduler/working_set.h"

namespace fs = std::filesystem;
using os::FileNames;
using os::WithSlash;
using station::WriteLogLine;

namespace scheduler {
namespace {

constexpr int64_t kNoFloor = 500;  // TessanMinimum= of 500 (or none) switches the recalibration off

// A key's value, or the missing value with the reason logged when the file or value is bad.
station::KeyResult ReadKey(const std::string& ini, const station::IniKey& key) {
    try {
        return station::SettingsFile::Load(ini).Find(key);
    } catch (const std::exception& e) {
        WriteLogLine(e.what());
        return {};
    }
}

std::string LastLineOf(const station::KeyResult& result) {
    return result.lines.empty() ? std::string() : result.lines.back().line;
}

// A real as the settings show it: "." and no trailing zeros.
std::string RealText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string CameraText(int32_t camera) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", camera);
    return text;
}

// "dd/mm/yyyy hh:mm:ss" of a UT time.
std::string DateStringOf(long double unixSeconds) {
    os::UtcTime t = os::UtcFromUnixMilliseconds(static_cast<int64_t>(unixSeconds) * 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

// The lines of a text file (CR removed); none when it cannot be read.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The UT time of a name's date and time; false when they are no valid date and time.
bool UnixSecondsOf(const station::NameDateTime& t, long double& unixSeconds) {
    if (!t.IsValid()) return false;
    unixSeconds = static_cast<long double>(t.Seconds());
    return true;
}

// The UT time of an FF file's name; false when the name is no FF name.
bool FFTime(const std::string& name, long double& unixSeconds) {
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(name);
    return f && UnixSecondsOf(station::FFNameDateTime(*f), unixSeconds);
}

// The merge's messages, as the capture writes them to its console and log, in the scheduler's
// log: one line each, without the blanks and line ends around them.
class MergeLog : public common::detections::MergeReport {
public:
    void ToConsoleAndLog(const std::string& text) override { ToLog(text); }
    void ToLog(const std::string& text) override {
        const std::string line = common::text::TrimLeft(common::text::TrimRight(text));
        if (!line.empty()) WriteLogLine(line);
    }
};

}  // namespace

std::vector<std::string> SubsetFilesIn(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& name : FileNames(WithSlash(folder), "FTPdetectinfo_*_Subset.txt")) {
        if (common::detections::IsDetectionFile(WithSlash(folder) + name)) paths.push_back(WithSlash(folder) + name);
    }
    return paths;
}

bool TracksOnlyInSubsetFiles(const std::string& folder) {
    if (SubsetFilesIn(folder).empty()) return false;
    for (const auto& [name, stamp] : NightFilesIn(WithSlash(folder))) {
        if (common::detections::IsDetectionFile(WithSlash(folder) + name)) return false;
    }
    return true;
}

bool CalLineTime(const std::string& line, bool sixDigitForm, long double& unixSeconds) {
    // The line may carry a folder before the name: the time is read from the name.
    std::string name = line.substr(line.find_last_of("/\\") == std::string::npos ? 0 : line.find_last_of("/\\") + 1);
    const std::optional<station::NameDateTime> t = station::CalNameDateTime(
        name, sixDigitForm ? station::CalNameForm::SixDigitCamera : station::CalNameForm::ThreeDigitCamera);
    return t && UnixSecondsOf(*t, unixSeconds);
}

std::string UtDigitsOfLocal(int year, int month, int day, int hour) {
    long double instant = UnixFromLocal(year, month, day, hour, 0, 0);
    os::UtcTime t = os::UtcFromUnixMilliseconds(static_cast<int64_t>(instant) * 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", t.hour, t.minute, t.second);
    return text;
}

PostProcessing::PostProcessing(SchedulerState& state, std::function<std::string()> testCaption,
                               std::function<void()> sendMail)
    : state_(state), testCaption_(std::move(testCaption)), sendMail_(std::move(sendMail)) {}

std::string PostProcessing::Captured() const { return WithSlash(state_.night.capturedSession); }

void PostProcessing::Note(const std::string& text) {
    state_.notes.push_back(TimeOfDayText(LocalSecondsOfDay(NowUnixSeconds())) + " : " + text);
}

double PostProcessing::ChildTimeLimitHours() const {
    const station::KeyResult limit = ReadKey(Ini(), keys::kChildTimeLimitHours);
    if (limit.found && limit.real > 0.0) return limit.real;
    if (limit.found) {
        WriteLogLine(LastLineOf(limit) + " : no number of hours above 0, " +
                     RealText(keys::kDefaultChildTimeLimitHours) + " hours taken");
    }
    return keys::kDefaultChildTimeLimitHours;
}

int PostProcessing::RunProgram(const std::string& program, const station::LaunchArguments& arguments) {
    WriteLogLine("ExecuteFile : " + program);
    WriteLogLine("ParamString : " + arguments.Joined());
    WriteLogLine("StartInString : " + state_.stationFolder);
    TrimWorkingSet();
    const double hours = ChildTimeLimitHours();
    const station::LaunchResult result =
        station::LaunchAndWait(program, arguments, state_.stationFolder, NightChildLimits(hours * 3600000.0));
    CheckStop();
    if (result.timedOut) {
        // A hung program must not hold the station: it is ended, and the night goes on with
        // what is on disk.
        const std::string station = std::to_string(state_.stationCamera);
        const std::string line = program + " ran longer than " + RealText(hours) + " hours on " +
                                 state_.night.sessionName + " and was ended (exitcode " +
                                 std::to_string(result.exitCode) + "); the night goes on";
        WriteLogLine(line);
        Note(line);
        SendMail("Orvi " + station + " Program ended", {"Orvi " + station + " " + line}, {});
    }
    return result.exitCode;
}

int PostProcessing::RunSpotterbatch() {
    std::string flag = ReadKey(Ini(), keys::kDetectFlag).text;
    station::LaunchArguments arguments;
    arguments.Words(flag + " 4 ").Whole(state_.night.capturedSession);
    const std::string archived = WithSlash(state_.night.archivedSession);
    const std::map<std::string, FileStamp> before = NightFilesIn(archived);
    int code = RunProgram("spotterbatch", arguments);
    WriteLogLine("spotterbatch exitcode : " + std::to_string(code));
    std::string text = station::DetectorExitText(code);
    if (!text.empty()) WriteLogLine("spotterbatch exitcode : " + std::to_string(code) + text);
    if (code != 0) {
        // A failed run (a full disk: "Could not open output log file") may leave its file
        // empty or cut short: it is no detection of the night.
        for (const auto& [name, stamp] : ChangedSince(before, NightFilesIn(archived))) {
            os::RemoveFile(archived + name);
            WriteLogLine("spotterbatch failed (exitcode " + std::to_string(code) + ") : its output " + archived + name +
                         " removed");
        }
    }
    return code;
}

void PostProcessing::FindDetectInfoFile() {
    NightRun& night = state_.night;
    state_.detectInfoFile.clear();
    const std::string archived = WithSlash(night.archivedSession);
    for (const std::string& name : FileNames(archived, "FTPdetectinfo_*.txt")) {
        const std::string path = archived + name;
        WriteLogLine(path);
        // The name decides, never the folders above it.
        if (name.find("Subset") != std::string::npos) continue;
        if (common::detections::IsAppliedCopyName(name)) {
            WriteLogLine("platesky's copy, no detection file of the night : " + path);
        } else if (common::detections::IsDetectionFile(path)) {
            state_.detectInfoFile = path;
        } else {
            WriteLogLine("No detection file (empty, or no Meteor Count line first) : " + path);
        }
    }
    WriteLogLine("------------------");
    WriteLogLine("DetectInfoFile : " + state_.detectInfoFile);
}

void PostProcessing::MergeSubsetsWhenNoDetectionFile() {
    NightRun& night = state_.night;
    const std::string archived = WithSlash(night.archivedSession);
    if (!TracksOnlyInSubsetFiles(archived)) return;
    const std::vector<std::string> subsets = SubsetFilesIn(archived);
    // The capture's merged name: its cameras' range and its session time.
    int32_t low = state_.stationCamera, high = state_.stationCamera;
    if (!night.sessionCameras.empty()) {
        low = *std::min_element(night.sessionCameras.begin(), night.sessionCameras.end());
        high = *std::max_element(night.sessionCameras.begin(), night.sessionCameras.end());
    }
    const std::string merged = archived + common::text::Format("FTPdetectinfo_%06d%06d_", low, high) +
                               night.sessionName + ".txt";
    WriteLogLine("No detection file of the capture in " + night.archivedSession + " : merging its " +
                 std::to_string(subsets.size()) + " subset files into " + merged);
    MergeLog log;
    const common::detections::MergeResult result =
        common::detections::MergeSubsetFiles(subsets, merged, archived, state_.stationFolder + "Cal/", log);
    if (!common::detections::IsDetectionFile(merged)) {
        WriteLogLine("The subset files could not be merged (exit code " + std::to_string(result.exitCode) +
                     "); their tracks stay in them");
        return;
    }
    WriteLogLine(std::to_string(result.tracks) + " tracks merged into " + merged);
    subsetsMerged_ = true;
    CopyIntoArchive(result.archiveList);
}

void PostProcessing::EnsureDetectInfoFile() {
    FindDetectInfoFile();
    if (!state_.detectInfoFile.empty()) return;
    MergeSubsetsWhenNoDetectionFile();
    FindDetectInfoFile();
    if (!state_.detectInfoFile.empty()) return;
    WriteLogLine("Reprocessing ArchivedSession : " + state_.night.archivedSession);
    RunSpotterbatch();
    FindDetectInfoFile();
}

void PostProcessing::CalibrateSteps() {
    WriteLogLine("------------Procedure Calibrate------------");
    const station::KeyResult stars = ReadKey(Ini(), station::ini::kMinimumStarCount);
    const station::KeyResult limit = ReadKey(Ini(), station::ini::kOCArcmin);
    WriteLogLine(LastLineOf(limit));
    // The capture's tracks first: everything below reads the night's detection file.
    MergeSubsetsWhenNoDetectionFile();

    WriteLogLine("-----Detecting bad files------");
    RunProgram("binaudit", station::LaunchArguments().Whole(state_.night.capturedSession));
    if (!undetectedChecked_) {
        undetectedChecked_ = true;
        DetectUndetected();
    }

    WriteLogLine("-----Calibrating------");
    station::LaunchArguments arguments;
    arguments.Words("-1 " + std::to_string(stars.integer) + " " + RealText(limit.real) + " ")
        .Whole(state_.stationFolder + "Cal")
        .Words(" ")
        .Whole(state_.night.capturedSession);
    RunProgram("platerefit", arguments);
    Note(testCaption_());

    bool updated = false;
    for (const std::string& line : station::SummaryLines(FileLines(AutoCalLog()))) {
        WriteLogLine(line);
        updated = true;
    }
    if (updated) Apply();
}

void PostProcessing::DetectUndetected() {
    const int undetected = UndetectedFFFiles(Captured() + "CaptureStats.log");
    NightRun& night = state_.night;
    const std::string archived = WithSlash(night.archivedSession);
    // A run cut short while it detected the session again left the night's file set aside.
    const std::string cutAside = SetAsideLeftIn(archived);
    // A capture that did not merge its subset files did not end its detection either (killed,
    // or its detectors could not write on a full disk): the files it left are not counted.
    if (undetected == 0 && !subsetsMerged_ && cutAside.empty()) return;
    const std::string station = std::to_string(state_.stationCamera);
    const std::string count = undetected > 0 ? "Undetected FF files = " + std::to_string(undetected)
                              : subsetsMerged_ ? std::string("Subset files merged after the capture")
                                               : std::string("Detection again cut short");
    WriteLogLine(count + " : spotterbatch detects " + night.capturedSession + " again");
    WriteLogLine("Reprocessing ArchivedSession : " + night.archivedSession);
    Note(count);
    auto report = [&](const std::string& outcome) {
        const std::string line = count + " in " + night.sessionName + "; " + outcome;
        WriteLogLine(line);
        Note(line);
        SendMail("Orvi " + station + " Undetected FF files", {"Orvi " + station + " " + line}, {});
    };

    // The night's file is kept aside first: the batch detector may write a file of its name.
    // Until the merge is in place, any way out (a failure, a stop signal) puts it back and
    // takes away what the batch detector left, so the night's tracks are never lost. A set-aside
    // file a cut run left is the night's, with what that run's batch detector found.
    std::string nightFile, aside;
    TakenOn taken;
    if (!cutAside.empty()) {
        aside = cutAside;
        nightFile = aside.substr(0, aside.size() - (sizeof kSetAsideEnding - 1));
        taken = TakeOnCutDetection(aside, archived);
        if (!taken.error.empty()) {
            report("what a post-processing cut short left could not be merged (" + taken.error +
                   "): the session was not detected again");
            return;
        }
    } else {
        FindDetectInfoFile();
        nightFile = state_.detectInfoFile;
        aside = nightFile + kSetAsideEnding;
        std::string why;
        if (!nightFile.empty() && !os::CopyFile(nightFile, aside, &why)) {
            report("the detection file could not be kept aside (" + why + "): the session was not detected again");
            return;
        }
    }
    const std::map<std::string, FileStamp> before = NightFilesIn(archived);
    struct PutBack {
        const std::string& nightFile;
        const std::string& aside;
        const std::map<std::string, FileStamp>& before;
        const std::string archived;
        bool armed = true;
        ~PutBack() { Now(); }
        void Now() {
            if (!armed || nightFile.empty()) return;
            armed = false;
            for (const auto& [name, stamp] : ChangedSince(before, NightFilesIn(archived))) {
                if (archived + name != nightFile) os::RemoveFile(archived + name);
            }
            std::string failure;
            if (!os::RenameFile(aside, nightFile, &failure)) WriteLogLine("The detection file was not put back : " + failure);
        }
    } putBack{nightFile, aside, before, archived};

    const int code = RunSpotterbatch();
    FindDetectInfoFile();
    // The batch detector's file: one it made or wrote anew, or the night's name when it wrote
    // over that.
    std::string batchFile = nightFile.empty() ? state_.detectInfoFile : std::string();
    if (!nightFile.empty()) {
        for (const auto& [name, stamp] : ChangedSince(before, NightFilesIn(archived))) {
            if (archived + name != nightFile || batchFile.empty()) batchFile = archived + name;
        }
    }
    if (nightFile.empty()) {
        report(batchFile.empty() ? "spotterbatch made no detection file (exitcode " + std::to_string(code) + ")"
                                 : "spotterbatch made the detection file " + batchFile);
        return;
    }
    DetectionMerge merge;
    if (code == 0 && !batchFile.empty()) merge = MergeLaterDetections(aside, batchFile, nightFile);
    if (!merge.done) {
        putBack.Now();
        FindDetectInfoFile();
        CopyIntoArchive(taken.addedFFNames);
        report("spotterbatch exitcode " + std::to_string(code) + (merge.error.empty() ? "" : ", " + merge.error) +
               ": the detection file is kept as it was" + TakenOnText(taken, " tracks added to it from "));
        return;
    }
    putBack.armed = false;
    if (batchFile != nightFile) os::RemoveFile(batchFile);
    os::RemoveFile(aside);
    FindDetectInfoFile();
    CopyIntoArchive(taken.addedFFNames);
    CopyIntoArchive(merge.addedFFNames);
    report(std::to_string(taken.added + merge.added) + " tracks of spotterbatch added to " + nightFile +
           TakenOnText(taken, " of them from "));
}

void PostProcessing::CopyIntoArchive(const std::vector<std::string>& ffNames) {
    // The FF files of the added tracks go where the detection file's FF folder is, as the
    // capture's archive puts the FF files that have detections.
    const std::string archived = WithSlash(state_.night.archivedSession);
    if (archived == Captured()) return;
    for (const std::string& name : ffNames) {
        if (os::FileExists(archived + name)) continue;
        std::string why;
        if (!os::CopyFile(Captured() + name, archived + name, &why)) {
            WriteLogLine("FF file not archived : " + name + " : " + why);
        }
    }
}

void PostProcessing::WaitForLeftPrograms() {
    // The scheduler waits for its own children, so what it finds left at its first
    // post-processing is all that can be left while it runs: it looks once.
    if (state_.leftProgramsLookedAt) return;
    state_.leftProgramsLookedAt = true;
    std::vector<LeftProgram> left = ProgramsLeftInStation(state_.stationFolder);
    if (left.empty()) return;
    WriteLogLine("Post-processing programs left by an earlier scheduler run in " + state_.stationFolder + " (" +
                 LeftProgramNames(left) + ") : the post-processing waits for them");
    // Each may run ChildTimeLimitHours= from its own start, as the scheduler's own children
    // may: past that it is ended, so the wait ends within the limit.
    const double hours = ChildTimeLimitHours();
    std::vector<LeftProgram> ended, unended;
    auto handled = [&](const LeftProgram& program) {
        for (const auto* list : {&ended, &unended})
            for (const LeftProgram& done : *list)
                if (done.process.identity == program.process.identity) return true;
        return false;
    };
    for (;;) {
        bool waiting = false;
        for (const LeftProgram& program : ProgramsLeftInStation(state_.stationFolder)) {
            if (handled(program)) continue;
            if (ClockSecondsRunning(program) <= hours * 3600.0) {
                waiting = true;
            } else {
                (EndLeftProgram(program, state_.stationFolder) ? ended : unended).push_back(program);
                // A stop during its grace time closes the scheduler now: the rest is left to
                // the next scheduler.
                CheckStop();
            }
        }
        if (!waiting) break;
        SleepUnlessStopped(kLeftProgramPollMs);
    }
    if (ended.empty() && unended.empty()) {
        WriteLogLine("The post-processing programs left by an earlier scheduler have ended");
        return;
    }
    const std::string station = std::to_string(state_.stationCamera);
    std::string line = "Post-processing programs left by an earlier scheduler ran longer than " + RealText(hours) +
                       " hours";
    if (!ended.empty()) line += "; ended: " + LeftProgramNames(ended);
    if (!unended.empty()) line += "; could not be ended: " + LeftProgramNames(unended);
    line += "; the post-processing of " + state_.night.sessionName + " goes on";
    WriteLogLine(line);
    Note(line);
    SendMail("Orvi " + station + " Programs left running", {"Orvi " + station + " " + line}, {});
}

void PostProcessing::Calibrate() {
    // A post-processing cut short (its scheduler killed) may have left a program running on
    // this session: what it writes is taken on once it has ended.
    WaitForLeftPrograms();
    FinishPlateskyCopies(WithSlash(state_.night.archivedSession));
    CalibrateSteps();
    CheckFTPDetectInfo();
}

void PostProcessing::Apply() {
    WriteLogLine("------------Procedure Apply------------");
    WriteLogLine("ExecuteFile : platesky");
    EnsureDetectInfoFile();
    NightRun& night = state_.night;
    if (state_.detectInfoFile.empty()) {
        // platesky without a file would wait in its file dialog.
        WriteLogLine("No detection file in " + night.archivedSession + " : platesky not run");
        Note(testCaption_());
        return;
    }
    int code = RunProgram("platesky", station::LaunchArguments().Whole(state_.detectInfoFile));
    Note(testCaption_());

    const std::string& original = state_.detectInfoFile;
    const std::string copy = common::detections::AppliedCopyPath(original);
    std::error_code ec;
    if (!fs::exists(copy, ec)) return;
    if (code != 0) {
        // A partial copy (or one left by an earlier run) would pass for the detection file.
        fs::remove(copy, ec);
        WriteLogLine(copy + " removed: platesky exitcode : " + std::to_string(code));
        return;
    }
    if (std::rename(copy.c_str(), original.c_str()) == 0) {
        WriteLogLine(copy + " renamed to " + original);
    } else {
        WriteLogLine(copy + " Rename error : " + std::to_string(errno));
    }
}

PostProcessing::CalFound PostProcessing::FindCalLine(const std::string& camera) {
    CalFound result;
    const std::vector<std::string> lines =
        state_.detectInfoFile.empty() ? std::vector<std::string>() : FileLines(state_.detectInfoFile);
    const std::string keys[2] = {"CAL_" + camera, "CAL" + camera.substr(camera.size() >= 3 ? camera.size() - 3 : 0)};
    for (int form = 0; form < 2 && !result.found; ++form) {
        std::string found;
        for (const std::string& line : lines) {
            if (line.find(keys[form]) != std::string::npos) found = common::text::TrimLeft(common::text::TrimRight(line));
        }
        WriteLogLine("calSearch : " + keys[form]);
        WriteLogLine("Str_Line : " + found);
        if (found.empty()) continue;
        result.found = true;
        result.line = found;
        result.readable = CalLineTime(found, form == 0, result.time);
        if (!result.readable) WriteLogLine("CAL time not readable, taken as no CAL line : " + found);
    }
    return result;
}

bool PostProcessing::HasSummaryOf(const std::vector<std::string>& logLines, const std::string& camera) {
    return station::LastNudgeSummary(logLines, 0, camera).has_value();
}

void PostProcessing::SendMail(const std::string& subject, const std::vector<std::string>& body,
                              const std::vector<std::string>& attachments) {
    state_.mail.Clear();
    state_.mail.subject = subject;
    state_.mail.body = body;
    state_.mail.body.push_back(kMailRule);
    state_.mail.body.push_back(kMailAutomatedLine);
    state_.mail.recipients = MailRecipients(Ini());
    state_.mail.attachments = attachments;
    sendMail_();
    state_.mail.Clear();
}

void PostProcessing::CheckFTPDetectInfo() {
    WriteLogLine("-------procedure CheckFTPDetectInfo-----------");
    NightRun& night = state_.night;
    state_.detectInfoFile.clear();
    state_.calLines.clear();
    const std::string station = std::to_string(state_.stationCamera);
    std::error_code ec;

    if (!fs::is_directory(night.archivedSession, ec) ||
        FileNames(WithSlash(night.archivedSession), "*").empty()) {
        WriteLogLine("No ArchivedSession found or no files in the folder : " + night.archivedSession);
        WriteLogLine("Reprocessing ArchivedSession : " + night.archivedSession);
        int code = RunSpotterbatch();
        if (code != 0) {
            std::vector<std::string> body = {"Orvi " + station +
                                             " ArchivedFolder was Empty, Reprocess executed with errors"};
            if (!station::DetectorExitText(code).empty()) {
                body.push_back("spotterbatch exitcode : " + std::to_string(code) + station::DetectorExitText(code));
            }
            for (const std::string& line : body) Note(line);
            SendMail("Orvi " + station + " Archived Folder Problem", body, {AutoCalLog()});
        }
    }

    if (!fs::exists(AutoCalLog(), ec)) {
        WriteLogLine("No AutoCalUpdate found - Rerunning calibrate / apply");
        WriteLogLine("Running Calibration");
        // Once: the calibration steps and Apply, not the whole Calibrate, which would come
        // back here.
        CalibrateSteps();
        Apply();
        if (!fs::exists(AutoCalLog(), ec)) {
            SendMail("Orvi " + station + " AutoCalUpdate.log Problem",
                     {"Orvi " + station + " AutoCalUpdate.log not found", "Rerun Calibrate / Apply without succes"},
                     {AutoCalLog()});
        }
    }

    EnsureDetectInfoFile();
    if (state_.detectInfoFile.empty()) {
        WriteLogLine("No detection file in " + night.archivedSession + " : no camera has a CAL line");
    }

    std::vector<std::string> cameras;
    for (int32_t camera : night.sessionCameras) cameras.push_back(CameraText(camera));
    std::vector<std::string> failureBody;
    std::vector<std::string> thumbnails;
    std::string subject;
    bool sheetsBuilt = false;
    // An update log that exists has a summary line of every camera platerefit calibrated or
    // tried; a camera it does not name (an empty log: platerefit stopped on a full disk) was
    // not calibrated this night.
    auto summarised = [this](const std::string& camera) {
        std::error_code missing;
        return !fs::exists(AutoCalLog(), missing) || HasSummaryOf(FileLines(AutoCalLog()), camera);
    };
    const std::vector<std::string> updateLog = FileLines(AutoCalLog());
    const bool updateLogRead = fs::exists(AutoCalLog(), ec);

    for (size_t j = 0; j < cameras.size(); ++j) {
        const std::string& c = cameras[j];
        WriteLogLine("j : " + std::to_string(j));
        WriteLogLine("Cameralist[j] : " + c);
        CalFound cal = FindCalLine(c);
        bool updated = !updateLogRead || HasSummaryOf(updateLog, c);
        if (!updated) WriteLogLine("AutoCalUpdate.log has no summary line of camera " + c + " : its calibration failed");
        bool calRead = cal.found && cal.readable;
        if (!calRead) {
            WriteLogLine("No detections in ArchivedFolder");
            Note("No detections in ArchivedFolder");
            if (updated) continue;
        } else {
            state_.calLines.push_back(cal.line);
        }
        long double calTime = cal.time;

        const std::vector<std::string> ffNames = FileNames(Captured(), "FF_" + c + "*.bin");
        long double start = 0, last = 0;
        if (ffNames.empty() || !FFTime(ffNames.front(), start)) {
            WriteLogLine("No Bin file of camera " + c + " in " + Captured());
            continue;
        }
        WriteLogLine("First Bin file : " + ffNames.front());
        WriteLogLine("DateString : " + DateStringOf(start));
        WriteLogLine("Last Bin file : " + ffNames.back());
        if (FFTime(ffNames.back(), last)) WriteLogLine("DateString : " + DateStringOf(last));
        const size_t count = ffNames.size() / 30;
        // The camera failed: its calibration is older than the night, or platerefit did not
        // say it calibrated it.
        auto failed = [&] { return !updated || (calRead && start > calTime); };

        if (failed()) {
            if (calRead && start > calTime) WriteLogLine("Calfile before Start!!! ");
            WriteLogLine("Camera " + c + " NOT Calibrated");
            WriteLogLine("------------Procedure DownCalibrate------------");
            const station::KeyResult floorKey = ReadKey(Ini(), station::ini::kTessanMinimum);
            const int64_t floor = floorKey.found ? floorKey.integer : kNoFloor;
            const int64_t minimum = ReadKey(Ini(), station::ini::kMinimumStarCount).integer;
            const station::KeyResult limit = ReadKey(Ini(), station::ini::kOCArcmin);
            WriteLogLine(LastLineOf(limit));
            if (floor != kNoFloor) {
                bool ownEntry = calRead;  // the camera's CAL line is the list's last entry
                for (int64_t stars = minimum - 10;;) {
                    WriteLogLine("-----Calibrating------");
                    station::LaunchArguments arguments;
                    arguments.Words(c + " " + std::to_string(stars) + " " + RealText(limit.real) + " ")
                        .Whole(state_.stationFolder + "Cal")
                        .Words(" ")
                        .Whole(state_.night.capturedSession);
                    RunProgram("platerefit", arguments);
                    Apply();
                    if (ownEntry && !state_.calLines.empty()) state_.calLines.pop_back();
                    ownEntry = false;
                    CalFound again = FindCalLine(c);
                    if (again.found && again.readable) {
                        state_.calLines.push_back(again.line);
                        ownEntry = true;
                        calRead = true;
                        calTime = again.time;
                    }
                    updated = summarised(c);
                    if (updated && (!calRead || start < calTime)) break;
                    stars -= 10;
                    if (stars < floor) break;
                }
            }
        }

        if (failed()) {
            // The extra FF files of the local 23:00 of yesterday and 00:00 of today.
            const os::LocalTime today = LocalFromUnix(NowUnixSeconds());
            const long double midnight = UnixFromLocal(today.year, today.month, today.day, 0, 0, 0);
            const os::LocalTime yesterday = LocalFromUnix(midnight - 12 * 3600);
            for (const std::string& digits : {UtDigitsOfLocal(yesterday.year, yesterday.month, yesterday.day, 23),
                                              UtDigitsOfLocal(today.year, today.month, today.day, 0)}) {
                const std::string pattern = "FF_" + c + "_????????_" + digits.substr(0, 5) + "?_*.bin";
                WriteLogLine("BinSearch : " + pattern);
                const std::vector<std::string> picks = FileNames(Captured(), pattern);
                if (!picks.empty()) state_.extraBinList.push_back(Captured() + picks.front());
            }
            if (!sheetsBuilt) {
                sheetsBuilt = true;
                WriteLogLine("Building ThumbNails");
                int code = RunProgram("ffsheet", station::LaunchArguments()
                                                     .Whole(state_.night.capturedSession)
                                                     .Words(" 10 " + std::to_string(count)));
                WriteLogLine("ffsheet exitcode" + std::to_string(code));
            }
            const std::vector<std::string> sheets = FileNames(Captured(), "*" + c + "*.bmp");
            if (!sheets.empty()) {
                thumbnails.push_back(Captured() + sheets.front());
                WriteLogLine("Thumbnails added to mail : " + thumbnails.back());
            }
            failureBody.push_back("Camera " + c + " did not calibrate on " + night.sessionName + ". ");
            Note("Camera " + c + " did not calibrate on " + night.sessionName + ". ");
            subject = "Orvi FailedCalibration " + cameras.front() + " " + night.sessionName;
        } else if (calRead && start < calTime) {
            // The last FF file before the calibration.
            std::string pick;
            for (const std::string& name : ffNames) {
                long double t = 0;
                if (FFTime(name, t) && t < calTime) pick = name;
            }
            if (!pick.empty()) {
                state_.extraBinList.push_back(Captured() + pick);
                WriteLogLine("ExtraBinList[" + std::to_string(state_.extraBinList.size() - 1) +
                             "]=" + state_.extraBinList.back());
            }
        }
    }

    if (!failureBody.empty()) {
        thumbnails.push_back(AutoCalLog());
        SendMail(subject, failureBody, thumbnails);
    }
}

}  // namespace scheduler
