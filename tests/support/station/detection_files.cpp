#include "tests/support/station/detection_files.h"

#include <memory>

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::detections::WriteFTPMeteorRecord;

namespace station_maker {
namespace {

// The library's writer slot the tests write through: one file at a time, start to end.
constexpr int32_t kSlot = 4;

}  // namespace

bool WriteDetectionFile(const std::string& path, const std::string& ffFolder, const std::string& calFolder,
                        const std::vector<const FTPMeteorRecord*>& tracks, std::string* error) {
    if (!CreateFTPMeteorFile(kSlot, path, ffFolder, calFolder, error)) return false;
    for (const FTPMeteorRecord* track : tracks) {
        if (!WriteFTPMeteorRecord(kSlot, *track, error)) {
            CloseFTPMeteorFile(kSlot, 0);
            return false;
        }
    }
    return CloseFTPMeteorFile(kSlot, static_cast<int32_t>(tracks.size()), error);
}

bool WriteDetectionFile(const std::string& path, const std::string& ffFolder, const std::string& calFolder,
                        const std::vector<FTPMeteorRecord>& tracks, std::string* error) {
    std::vector<const FTPMeteorRecord*> pointers;
    for (const FTPMeteorRecord& track : tracks) pointers.push_back(&track);
    return WriteDetectionFile(path, ffFolder, calFolder, pointers, error);
}

std::vector<FTPMeteorRecord> ReadDetectionFile(const std::string& path, int32_t* count) {
    std::vector<FTPMeteorRecord> tracks;
    // The reader holds a whole record and a file: too large for the stack of a test thread.
    auto info = std::make_unique<FTPMeteorFileInfo>();
    if (!ReadFTPMeteorHeader(path, *info)) return tracks;
    if (count != nullptr) *count = info->meteorCount;
    while (ReadFTPMeteorTrack(*info)) tracks.push_back(info->record);
    info->reader.Close();
    return tracks;
}

}  // namespace station_maker
