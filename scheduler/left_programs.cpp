/*
 * Finds post-processing programs whose launching scheduler has gone, names them for the log, and
 * ends them. ProgramsLeftInStation picks them out by the launcher identity in their environment.
 * EndLeftProgram ends one, then removes the detection files it wrote since it started, found
 * through the archived folders its arguments point to.
 */
#include "scheduler/left_programs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/clock.h"
#include "base/files.h"
#include "base/listing.h"
#include "lib/station/launch.h"
#include "lib/station/log.h"
#include "scheduler/cut_runs.h"
#include "scheduler/night_stop.h"
#include "scheduler/state.h"

namespace fs = std::filesystem;
using os::WithSlash;

namespace scheduler {
namespace {

// The archived folders of the sessions a program works on, from its arguments: a captured
// session (binaudit, spotterbatch, ...) stands for its archived folder, a file (platesky's
// detection file) for its own folder. Only folders below the station's ArchivedFiles count.
std::vector<std::string> ArchivedFoldersOf(const LeftProgram& program, const std::string& stationFolder) {
    const std::string archivedFiles = WithSlash(stationFolder) + "ArchivedFiles/";
    std::vector<std::string> folders;
    const std::vector<std::string>& arguments = program.process.arguments;
    // Argument 0 is skipped; each later one that names an existing folder or file may point to a
    // session.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::error_code ec;
        std::string folder;
        if (fs::is_directory(arguments[i], ec)) {
            folder = WithSlash(ArchivedSessionPath(stationFolder, arguments[i]));
        } else if (fs::is_regular_file(arguments[i], ec)) {
            folder = WithSlash(fs::path(arguments[i]).parent_path().string());
        }
        // The prefix test keeps only paths inside ArchivedFiles, and the length test leaves out
        // ArchivedFiles itself.
        if (folder.rfind(archivedFiles, 0) == 0 && folder.size() > archivedFiles.size()) folders.push_back(folder);
    }
    return folders;
}

double ChangeTime(const std::string& path) {
    struct stat status {};
    // Returns 0 when the file cannot be read; that is older than any start, so such a file is
    // kept.
    if (::stat(path.c_str(), &status) != 0) return 0.0;
    // Uses the modification time, nanoseconds included, to compare against the program's start.
    return static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9;
}

}  // namespace

std::vector<LeftProgram> ProgramsLeftInStation(const std::string& stationFolder) {
    std::vector<LeftProgram> left;
    for (const char* name : kPostProcessingPrograms) {
        for (os::RunningProcess& process : os::RunningProcessesIn(name, stationFolder)) {
            const std::string launcher = os::EnvironmentValue(process, station::kLauncherVariable);
            // No launcher marks the operator's own run, and a launcher that still runs marks a
            // live scheduler's child; both are skipped.
            if (launcher.empty() || os::ProcessIdentityRunning(launcher)) continue;
            left.push_back({name, std::move(process)});
        }
    }
    return left;
}

std::string LeftProgramNames(const std::vector<LeftProgram>& programs) {
    std::string names;
    // Names follow the order of kPostProcessingPrograms, not the list's: two platesky and one
    // binaudit give "binaudit, platesky x 2".
    for (const char* name : kPostProcessingPrograms) {
        const auto count = std::count_if(programs.begin(), programs.end(),
                                         [name](const LeftProgram& program) { return program.name == name; });
        if (count == 0) continue;
        names += (names.empty() ? "" : ", ") + std::string(name) +
                 (count > 1 ? " x " + std::to_string(count) : std::string());
    }
    return names;
}

double ClockSecondsRunning(const LeftProgram& program) {
    // Real seconds scaled by the clock speed.
    return program.process.realSecondsRunning * os::ClockSpeed();
}

bool EndLeftProgram(const LeftProgram& program, const std::string& stationFolder) {
    const std::string what = program.name + " (process " + std::to_string(program.process.pid) + ")";
    // The stop check runs during the wait, so a stop signal cuts the grace time short.
    if (!os::EndProcess(program.process, kLeftProgramGraceMs, kLeftProgramKillWaitMs,
                        [] { return StopSignalReceived() != 0; })) {
        station::WriteLogLine("Left by an earlier scheduler, " + what + " could not be ended");
        return false;
    }
    station::WriteLogLine("Left by an earlier scheduler, " + what + " was ended");
    for (const std::string& folder : ArchivedFoldersOf(program, stationFolder)) {
        for (const os::FolderEntry& entry : os::ListFolder(folder, "FTPdetectinfo_*", os::ListWhat::Files)) {
            // The capture's subset files and the night's file that the cut run set aside are
            // the night's own, whenever they were written.
            if (entry.name.find("Subset") != std::string::npos || entry.name.ends_with(kSetAsideEnding)) continue;
            const std::string path = folder + entry.name;
            // Files not changed since the program started were there before it and are kept.
            if (ChangeTime(path) < program.process.startUnixSeconds) continue;
            if (os::RemoveFile(path)) {
                station::WriteLogLine(path + " removed : written by " + program.name + ", which was ended before it had finished");
            }
        }
    }
    return true;
}

}  // namespace scheduler
