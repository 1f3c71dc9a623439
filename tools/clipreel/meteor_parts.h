#pragma once
// What clipreel needs of a detection file: per track its FF name, camera, first frame, frame
// rate, first and last measured frame and a Julian date of its own, that of the first measured
// frame (the FF name's time plus the first segment's frame), by which the tracks are ordered.
#include <cstdint>
#include <string>
#include <vector>

namespace clipreel {

struct MeteorPart {
    std::string ffName;        // as read, blanks and CR trimmed
    int32_t camera = 0;        // from the FF name
    int32_t firstFrame = 0;    // the FF file's first frame number, from the name
    double julianDate = 0.0;   // of the first measured frame
    double frameRate = 0.0;    // 0 in the file reads as 29.97
    double firstSegmentFrame = 0.0, lastSegmentFrame = 0.0;
};

struct FTPMeteorPartInfo {
    int32_t meteorCount = 0;
    std::string ffFolder, calFolder;  // header values, ending with '/'
    double version = 0.0;             // from "Processed with FTP"
    std::vector<MeteorPart> tracks;   // in file order
    std::vector<int> order;           // track indices by Julian date
};

// Reads the whole detection file. A file that cannot be opened ends the program (message,
// 10 s, exit code 1). Prints " Reading %li tracks from the FTPdetectinfo file".
void ReadFTPMeteorPart(const std::string& path, FTPMeteorPartInfo& info);

// The distinct cameras in order of first appearance in the file, at most `limit`; a camera past
// the limit is passed over with a message.
std::vector<int32_t> UniqueCameras(const FTPMeteorPartInfo& info, size_t limit);

}  // namespace clipreel
