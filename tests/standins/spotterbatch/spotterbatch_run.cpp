#include "tests/standins/spotterbatch/spotterbatch_run.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "common/detections/ftp_detectinfo.h"
#include "platform/grabbers/sky/sky_truth_log.h"
#include "base/listing.h"
#include "tests/standins/spotter/detect_file.h"
#include "tests/standins/spotter/ff_block.h"
#include "tests/standins/spotter/spotter_settings.h"
#include "tests/standins/spotter/spotter_tracks.h"
#include "tests/standins/standin_kit/standin_kit.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::OpenFTPMeteorFile;

namespace fs = std::filesystem;

namespace spotterbatch {
namespace {

// Replaces every "CapturedFiles" with "ArchivedFiles". Both words are 13 characters, so resuming
// the search at at + from.size() lands just after the inserted text; "/s/CapturedFiles/N/" becomes
// "/s/ArchivedFiles/N/".
std::string ArchivedFolder(const std::string& captured) {
    std::string out = captured;
    const std::string from = "CapturedFiles";
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + from.size())) {
        out.replace(at, from.size(), "ArchivedFiles");
    }
    return out;
}

}  // namespace

int RunSpotterbatch(const std::vector<std::string>& args, const std::string& programFolder) {
    // The call is recorded before anything else, so a faulted run still leaves its record; a set
    // exit code ends the run here with no folder touched.
    if (auto code = standin::StartCall("spotterbatch", args)) return *code;
    // The number is always the second-last argument, so "4 <folder>", "flag 4 <folder>" and "1 8
    // <folder>" each check 4 or 8; only that it is all digits is checked, and its value is never
    // used.
    const std::string number = args.size() >= 2 ? args[args.size() - 2] : "";
    if (args.size() < 2 || args.size() > 3 || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "spotterbatch: usage: spotterbatch [flag] 4 <session folder>  or  spotterbatch 1 8 <session folder>\n");
        return 2;
    }
    std::string captured = args.back();
    if (captured.empty()) return 2;
    // The trailing slash makes parent_path() the session folder itself:
    // ".../ORVI/CapturedFiles/<night>/" gives session ".../ORVI/CapturedFiles/<night>" and, two
    // levels up, station ".../ORVI/".
    if (captured.back() != '/') captured += '/';
    const fs::path session = fs::path(captured).parent_path();
    const std::string archived = ArchivedFolder(captured);
    const std::string station = session.parent_path().parent_path().string() + "/";

    std::vector<spotter::FFBlock> blocks;
    std::set<int> cameras;
    // An FF file that fails to read is reported and skipped, so it adds neither tracks nor its
    // camera to the file name.
    for (const os::FolderEntry& entry : os::ListFolder(captured, "FF*.bin", os::ListWhat::Files)) {
        spotter::FFBlock block;
        std::string error;
        if (!spotter::ReadFFBlock(captured + entry.name, block, &error)) {
            std::fprintf(stderr, "spotterbatch: %s\n", error.c_str());
            continue;
        }
        blocks.push_back(block);
        cameras.insert(block.camera);
    }
    std::string cameraText;
    // The set keeps cameras sorted and unique, and each is written as six zero-padded digits, so
    // cameras 101 and 7 give "000007000101"; with no readable FF file the text is empty.
    for (int camera : cameras) {
        char text[16];
        std::snprintf(text, sizeof text, "%06d", camera);
        cameraText += text;
    }
    std::error_code ec;
    fs::create_directories(archived, ec);
    const std::string path = archived + "FTPdetectinfo_" + cameraText + "_" + session.filename().string() + ".txt";
    std::string error;
    // The file is created and at once closed with a count of zero, so it exists with no tracks
    // before any are appended and even when none are found.
    if (!CreateFTPMeteorFile(0, path, archived, station + "Cal/", &error) || !CloseFTPMeteorFile(0, 0, &error)) {
        std::fprintf(stderr, "spotterbatch: %s\n", error.c_str());
        return 22;
    }

    std::string problems;
    spotter::SpotterSettings settings = spotter::LoadSpotterSettings(programFolder, &problems);
    std::vector<std::string> truthProblems;
    // An empty truthLog setting means no truth meteors and so no tracks; problems reading the log
    // are only collected into truthProblems.
    auto truth = settings.truthLog.empty() ? std::vector<grabbers::sky::SkyMeteorTruth>{}
                                           : grabbers::sky::ReadSkyTruthLog(settings.truthLog, &truthProblems);
    spotter::DetectFile file;
    if (!spotter::OpenDetectFile(path, file, &error)) {
        std::fprintf(stderr, "spotterbatch: %s\n", error.c_str());
        return 22;
    }
    int32_t count = 0;
    for (const spotter::FFBlock& block : blocks) {
        auto tracks = spotter::TracksInBlock(block, truth);
        // Blocks with no track are skipped, so nothing is appended for them.
        if (tracks.empty()) continue;
        if (!spotter::AppendTracks(file, block, spotter::CalNameFor(file, block), tracks, &error)) {
            std::fprintf(stderr, "spotterbatch: %s\n", error.c_str());
            return 22;
        }
        count += static_cast<int32_t>(tracks.size());
    }
    // The file is reopened under slot 0 only so that closing it can write the total of all
    // appended tracks; the reopen's result is not looked at.
    OpenFTPMeteorFile(0, path, "", "");
    if (!CloseFTPMeteorFile(0, count, &error)) {
        std::fprintf(stderr, "spotterbatch: %s\n", error.c_str());
        return 22;
    }
    std::printf("spotterbatch: %d track(s) in %s\n", count, path.c_str());
    return 0;
}

}  // namespace spotterbatch
