#include "scheduler/detection_merge.h"

#include <cstdio>
#include <fstream>
#include <set>

#include "common/detections/subset_merge.h"
#include "common/ff/ff_names.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/text_lines.h"
#include "base/console.h"
#include "base/files.h"

using common::detections::FTPMeteorRecord;

namespace scheduler {
namespace {

// The merge's messages of records it leaves out, on the console only: the scheduler keeps no
// capture log.
class ConsoleReport : public common::detections::MergeReport {
public:
    void ToConsoleAndLog(const std::string& text) override { os::ConsoleWrite(text); }
    void ToLog(const std::string&) override {}
};

bool IsRecordSeparator(const std::string& line) {
    const std::string text = common::text::TrimRight(line);
    return text.size() >= 10 && text.find_first_not_of('-') == std::string::npos;
}

// What the merge needs of the night's file: the FF names of its tracks and its folders.
struct NightFile {
    std::set<std::string> ffNames;
    std::string ffFolder, calFolder;
};

NightFile ReadNightFile(const std::string& path) {
    NightFile file;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool afterSeparator = false;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = common::text::TrimRight(line);
        if (number <= 11) {
            if (text.rfind("FF  folder = ", 0) == 0) file.ffFolder = text.substr(13);
            if (text.rfind("CAL folder = ", 0) == 0) file.calFolder = text.substr(13);
            continue;
        }
        // A record begins with its separator and the FF name.
        if (afterSeparator && common::ff::ParseFFName(text)) file.ffNames.insert(text);
        afterSeparator = IsRecordSeparator(line);
    }
    return file;
}

}  // namespace

int UndetectedFFFiles(const std::string& captureStatsLog) {
    std::ifstream in(captureStatsLog, std::ios::binary);
    const std::string key = "Undetected FF files = ";
    int count = 0;
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(key);
        int value = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at + key.size(), "%d", &value) == 1) count = value;
    }
    return count > 0 ? count : 0;
}

DetectionMerge MergeLaterDetections(const std::string& night, const std::string& later, const std::string& target) {
    DetectionMerge result;
    const NightFile nightFile = ReadNightFile(night);
    // Messages of records the merge leaves out go to the console; the counts come back here.
    ConsoleReport console;
    const std::string added = target + kPickedEnding;
    const std::string merged = target + kMergingEnding;
    auto fail = [&](const std::string& why) {
        os::RemoveFile(added);
        os::RemoveFile(merged);
        result.error = why;
        return result;
    };
    // The later file's tracks of FF files without a night track, then both merged by time.
    const common::detections::MergeResult picked = common::detections::MergeSubsetFiles(
        {later}, added, nightFile.ffFolder, nightFile.calFolder, console,
        [&nightFile](FTPMeteorRecord& track) { return nightFile.ffNames.count(track.ffName) == 0; });
    if (picked.exitCode != 0) return fail("the tracks of " + later + " could not be read or written");
    const common::detections::MergeResult all =
        common::detections::MergeSubsetFiles({night, added}, merged, nightFile.ffFolder, nightFile.calFolder, console);
    if (all.exitCode != 0) return fail("the merged file " + merged + " could not be written completely");
    std::string why;
    if (!os::RenameFile(merged, target, &why)) return fail(why);
    os::RemoveFile(added);
    result.done = true;
    result.added = picked.tracks;
    result.tracks = all.tracks;
    result.addedFFNames = picked.archiveList;
    return result;
}

}  // namespace scheduler
