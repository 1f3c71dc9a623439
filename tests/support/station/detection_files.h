#pragma once
// Detection files of a station's night for tests, written and read through the library's own
// writer and reader, so that what the programs under test get is what a capture writes.
#include <cstdint>
#include <string>
#include <vector>

#include "common/detections/ftp_detectinfo.h"

namespace station_maker {

// Writes the detection file with the tracks, its header naming the FF and CAL folders; false
// with the reason in *error.
bool WriteDetectionFile(const std::string& path, const std::string& ffFolder, const std::string& calFolder,
                        const std::vector<const common::detections::FTPMeteorRecord*>& tracks, std::string* error);
bool WriteDetectionFile(const std::string& path, const std::string& ffFolder, const std::string& calFolder,
                        const std::vector<common::detections::FTPMeteorRecord>& tracks, std::string* error);

// The tracks of a detection file as the library reads them back (none when its header does not
// read); *count gets the count line's number when given.
std::vector<common::detections::FTPMeteorRecord> ReadDetectionFile(const std::string& path, int32_t* count = nullptr);

}  // namespace station_maker
