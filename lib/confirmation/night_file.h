#pragma once
// Reading a night's detection file for review: the header (count, FF and CAL folders) and the
// tracks one by one, each with its Julian date taken from its FF name alone (the time of the FF
// file's first frame), as the confirmation programs time a track.
#include <cstdint>
#include <string>

#include "common/detections/ftp_detectinfo.h"

namespace confirmation {

class NightFile {
public:
    // Opens the file and reads its header. False when it cannot be opened, or is a folder
    // (nothing printed).
    bool Open(const std::string& path);

    int32_t Count() const { return info_.meteorCount; }
    // Folders as read, blanks and CR trimmed, '\' as '/', ending with '/'.
    const std::string& FFFolder() const { return ffFolder_; }
    const std::string& CALFolder() const { return calFolder_; }

    // The next track (a frame rate of 0 read as 29.97), names trimmed. False at the end of the
    // data, also when the count line promised more (a warning is printed then).
    bool Next(common::detections::FTPMeteorRecord& track, double& julianDate);

    // True when the track's FF name is a bare FF file name (no folder, nothing else), so that it
    // may be joined to the FF folder.
    static bool BareFFName(const std::string& name);
    // True when a CAL name is a bare file name.
    static bool BareName(const std::string& name);

private:
    common::detections::FTPMeteorFileInfo info_;
    std::string ffFolder_, calFolder_;
    int32_t read_ = 0;
};

// A folder string trimmed of blanks and CR, '\' turned into '/', ending with '/'.
std::string CleanFolder(const std::string& folder);
// A name trimmed of blanks and CR at both ends.
std::string Trimmed(const std::string& text);

}  // namespace confirmation
