/*
 * Chooses and claims a per-second session folder under ORVI/CapturedFiles (with a matching
 * ORVI/ArchivedFiles folder when asked), keeps CameraTimeOffsets.txt shared between runs, and
 * clears leftover half-written files. ClaimSessionFolders takes a folder lock on CapturedFiles,
 * then tries the current second and up to an hour of later seconds, asking Inspect whether any
 * trace of a run of the same cameras is already there: a claim line, FF files, offsets rows, an
 * unclaimed capture log or a subset file. The first free second gets a claim line appended to the
 * runs file. WriteSharedTimeOffsets takes the same lock, keeping other cameras' rows while
 * replacing this run's.
 */
#include "lib/capture/session_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "common/ff/ff_names.h"
#include "common/station/capture_runs.h"
#include "common/text/format.h"
#include "base/file_locks.h"
#include "base/files.h"

namespace capture {
namespace {

namespace fs = std::filesystem;
using common::text::Format;

constexpr const char* kOffsetsFile = "CameraTimeOffsets.txt";
// A clock that shows the same seconds again shows at most an hour of them (a time-zone or
// daylight-saving slip); past that something else is wrong.
constexpr int kMostSecondsSkipped = 3600;

// The same lock path serves ClaimSessionFolders and WriteSharedTimeOffsets, so claims and offsets
// rewrites are serialized.
std::string SessionLockPath(const std::string& base) { return base + "ORVI/CapturedFiles"; }

using Claim = common::station::CaptureRun;

// False when either list is empty.
bool Shares(const std::vector<int>& a, const std::vector<int>& b) {
    for (int x : a)
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    return false;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder ends the listing through the error code, giving an empty or
    // partial list instead of an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The camera of an FF file, whole ("*.bin") or half-written by its writer ("*.bin.tmp").
std::optional<int> FFCamera(const std::string& name, bool halfWritten) {
    if (halfWritten && !EndsWith(name, ".bin.tmp")) return std::nullopt;
    // Dropping the four characters of ".tmp" lets "X.bin.tmp" parse as "X.bin".
    auto fields = common::ff::ParseFFName(halfWritten ? name.substr(0, name.size() - 4) : name);
    if (!fields) return std::nullopt;
    return fields->camera;
}

// The cameras of the rows of a CameraTimeOffsets.txt text (below its two header lines).
std::vector<std::pair<int, std::string>> OffsetRows(const std::string& text) {
    std::vector<std::pair<int, std::string>> rows;
    std::istringstream in(text);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        // The carriage return is stripped so rows can be joined again with "\r\n" without doubling
        // it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int camera = 0;
        if (n >= 2 && std::sscanf(line.c_str(), "%d", &camera) == 1) rows.emplace_back(camera, line);
    }
    return rows;
}

std::vector<int> OffsetCameras(const std::string& path) {
    // A missing file reads as empty text and so yields no cameras.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<int> cameras;
    for (const auto& row : OffsetRows(text.str())) cameras.push_back(row.first);
    return cameras;
}

struct FolderState {
    bool taken = false;   // holds files of a run of one of our cameras, or of a run it cannot tell
    // The runs listed in the captured folder's runs file.
    std::vector<Claim> claims;
};

FolderState Inspect(const std::string& captured, const std::string& archive, const RunIdentity& run) {
    FolderState state;
    state.claims = common::station::ReadCaptureRuns(captured);
    std::set<std::string> claimedLogs;
    for (const Claim& claim : state.claims) {
        claimedLogs.insert(claim.log);
        // A claim by another run that uses any of our cameras makes the folder taken.
        state.taken = state.taken || Shares(claim.cameras, run.cameras);
    }
    for (const std::string& folder : {captured, archive}) {
        for (const std::string& name : Entries(folder)) {
            // Each entry is tried both as a whole FF name and as a half-written one.
            for (bool halfWritten : {false, true}) {
                auto camera = FFCamera(name, halfWritten);
                state.taken = state.taken || (camera && std::find(run.cameras.begin(), run.cameras.end(), *camera) !=
                                                            run.cameras.end());
            }
            if (name == kOffsetsFile) state.taken = state.taken || Shares(OffsetCameras(folder + name), run.cameras);
        }
    }
    // A capture log that no claim names is a run whose cameras are unknown.
    for (const std::string& name : Entries(captured))
        if (name.rfind("CaptureStats", 0) == 0 && EndsWith(name, ".log") && claimedLogs.count(name) == 0)
            state.taken = true;
    // A subset file of this run already present in the archive folder also marks it taken.
    for (const std::string& subset : run.subsetNames) state.taken = state.taken || os::FileExists(archive + subset);
    return state;
}

bool AppendClaim(const std::string& folder, const std::string& log, const std::vector<int>& cameras,
                 std::string* error) {
    // The claim line is the log name, then the cameras separated by spaces, ended with CRLF.
    std::string line = log;
    for (int camera : cameras) line += " " + std::to_string(camera);
    line += "\r\n";
    const std::string path = folder + common::station::kCaptureRunsFile;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // errno is read before close, which may overwrite it; a close failure is reported only if the
    // write had succeeded.
    int code = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) *error = "cannot write " + path + ": " + std::strerror(code);
    return ok;
}

// Half-written FF files of runs of the folder that are no longer running (killed mid-write).
std::vector<std::string> RemoveDeadRunsTemporaries(const std::string& captured, const std::vector<Claim>& claims) {
    // Cameras of claims whose run is still live; half-written files of every other camera are
    // removed, including cameras in no claim.
    std::vector<int> live;
    for (const Claim& claim : claims)
        if (common::station::CaptureRunLive(captured, claim))
            live.insert(live.end(), claim.cameras.begin(), claim.cameras.end());
    std::vector<int> dead;
    for (const std::string& name : Entries(captured)) {
        auto camera = FFCamera(name, true);
        if (camera && std::find(live.begin(), live.end(), *camera) == live.end()) dead.push_back(*camera);
    }
    return RemoveFFTemporaries(captured, dead);
}

// True while a capture of the session in this captured folder runs: it holds its capture log
// (named after its lowest camera when it joined the folder) open and marked in use.
bool CaptureRuns(const std::string& captured) {
    for (const std::string& name : Entries(captured))
        if (name.rfind("CaptureStats", 0) == 0 && EndsWith(name, ".log") && os::FileInUse(captured + name)) return true;
    return false;
}

// The files the archive step copies: FF files and the capture's three logs.
bool ArchiveCopyName(const std::string& name) {
    if (common::ff::ParseFFName(name)) return true;
    for (const char* stem : {"CaptureStats", "CaptureTimesBlock", "CaptureTimesF2F"})
        if (name.rfind(stem, 0) == 0 && EndsWith(name, ".log")) return true;
    return false;
}

// Unfinished archive copies in the session folders of ArchivedFiles/ (and of grab817's
// FFbackupFiles/) whose capture no longer runs.
std::vector<std::string> RemoveUnfinishedArchiveCopies(const std::string& base) {
    std::vector<std::string> removed;
    for (const char* kind : {"ArchivedFiles/", "FFbackupFiles/"}) {
        const std::string sessions = base + "ORVI/" + kind;
        for (const std::string& session : Entries(sessions)) {
            const std::string folder = sessions + session + "/";
            // Sessions whose capture still runs are skipped, since their copies may still be in
            // progress.
            if (!os::FolderExists(folder) || CaptureRuns(base + "ORVI/CapturedFiles/" + session + "/")) continue;
            for (const std::string& name : Entries(folder)) {
                // An empty target means the name is not an unfinished copy.
                const std::string target = os::UnfinishedCopyTarget(name);
                if (!target.empty() && ArchiveCopyName(target) && os::RemoveFile(folder + name))
                    removed.push_back(kind + session + "/" + name);
            }
        }
    }
    // Removed entries are reported as kind/session/name, sorted.
    std::sort(removed.begin(), removed.end());
    return removed;
}

}  // namespace

std::string RunFileName(const std::string& stem, const std::string& tag, const std::string& extension) {
    // Example: stem "CaptureStats", tag "_000009", extension ".log" give
    // "CaptureStats_000009.log"; an empty tag gives "CaptureStats.log".
    return stem + tag + extension;
}

FolderFailure ClaimSessionFolders(const std::string& base, const RunIdentity& run, SessionFolders* out,
                                  std::string* error) {
    std::string why;
    if (!os::MakeFolders(SessionLockPath(base), &why)) {
        *error = "cannot make the folder " + SessionLockPath(base) + ": " + why;
        return FolderFailure::Captured;
    }
    // The lock object lives until return, covering inspection through the claim, so two starting
    // runs cannot take the same second.
    os::FolderLock lock(SessionLockPath(base));
    if (!lock.Held()) {
        *error = "cannot lock " + lock.Error();
        return FolderFailure::SessionLock;
    }
    const int64_t now = os::UnixMillisecondsUTC();
    out->time = os::UtcFromUnixMilliseconds(now);
    // Candidates start at the whole current second, while out->time keeps the millisecond time.
    const int64_t second = now / 1000;
    // The bound is inclusive, giving 3601 candidate seconds.
    for (int skipped = 0; skipped <= kMostSecondsSkipped; ++skipped) {
        const os::UtcTime t = os::UtcFromUnixMilliseconds((second + skipped) * 1000);
        const std::string name =
            Format("%04d_%02d_%02d_%02d_%02d_%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        const std::string captured = base + "ORVI/CapturedFiles/" + name + "/";
        // Without a separate archive folder the archive path is the captured folder itself.
        const std::string archive = run.archiveFolder ? base + "ORVI/ArchivedFiles/" + name + "/" : captured;
        FolderState state = Inspect(captured, archive, run);
        // firstName records the second first wanted, even when it proves taken.
        if (skipped == 0) out->firstName = name;
        if (state.taken) continue;
        if (!os::MakeFolders(captured, &why)) {
            *error = "cannot make the folder " + captured + ": " + why;
            return FolderFailure::Captured;
        }
        if (!os::MakeFolders(archive, &why)) {
            *error = "cannot make the folder " + archive + ": " + why;
            return FolderFailure::Archive;
        }
        const int lowest = run.cameras.empty() ? 0 : *std::min_element(run.cameras.begin(), run.cameras.end());
        // The first run in a folder uses untagged log names; later runs are tagged with their
        // lowest camera, e.g. cameras {14, 9} give "_000009".
        out->logTag = state.claims.empty() ? std::string() : Format("_%06d", lowest);
        if (!AppendClaim(captured, RunFileName("CaptureStats", out->logTag, ".log"), run.cameras, error))
            return FolderFailure::Captured;
        out->name = name;
        out->captured = captured;
        out->archive = archive;
        out->secondsSkipped = skipped;
        // Dead runs' temporaries can exist only when other runs have claimed the folder.
        if (!state.claims.empty()) out->removedTemporaries = RemoveDeadRunsTemporaries(captured, state.claims);
        // Unfinished archive copies are cleared across all sessions on each claim.
        out->removedArchiveCopies = RemoveUnfinishedArchiveCopies(base);
        return FolderFailure::None;
    }
    *error = Format("every second from the session time on for %d seconds holds a run of these cameras",
                    kMostSecondsSkipped);
    return FolderFailure::NoFreeSecond;
}

bool WriteSharedTimeOffsets(const std::string& base, const std::string& path, const std::string& table,
                            const std::vector<int>& cameras, std::string* error) {
    // Without the lock (a session lock that cannot be taken) the file is still written.
    os::FolderLock lock(SessionLockPath(base));
    // A missing file leaves old empty, so only the new table is written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    if (in) old << in.rdbuf();
    in.close();
    // The header is the table's first two lines.
    size_t header = table.find('\n');
    // A table with fewer than two newlines is taken whole as the header.
    header = header == std::string::npos ? table.size() : table.find('\n', header + 1);
    header = header == std::string::npos ? table.size() : header + 1;
    std::string text = table.substr(0, header);
    for (const auto& [camera, line] : OffsetRows(old.str()))
        if (std::find(cameras.begin(), cameras.end(), camera) == cameras.end()) text += line + "\r\n";
    text += table.substr(header);
    return os::WriteWholeFile(path, text, error);
}

std::vector<std::string> RemoveFFTemporaries(const std::string& folder, const std::vector<int>& cameras) {
    std::vector<std::string> removed;
    for (const std::string& name : Entries(folder)) {
        auto camera = FFCamera(name, true);
        // Only half-written files of the listed cameras are touched; whole FF files never are.
        if (!camera || std::find(cameras.begin(), cameras.end(), *camera) == cameras.end()) continue;
        // Files that fail to be removed are left out of the returned list.
        if (os::RemoveFile(folder + name)) removed.push_back(name);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

}  // namespace capture
