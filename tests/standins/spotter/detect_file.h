#pragma once
// Spotter's side of the subset detection file: the file exists (the capture program made it with
// its header); spotter appends track records to it and never touches the count line, which the
// file's owner rewrites.
//
// Honest records go through the common detection-file writer; only the malformed record of the
// fault tests is written here, by hand, since the writer cannot make one.
#include <string>
#include <vector>

#include "tests/standins/spotter/spotter_tracks.h"

namespace spotter {

struct DetectFile {
    std::string path;
    std::string ffFolder;
    std::string calFolder;
};

// Opens an existing detection file and reads its folders. False with a message naming the file
// when it does not exist or is not a detection file.
bool OpenDetectFile(const std::string& path, DetectFile& file, std::string* error);

// The CAL name to put in a record: the newest "CAL_cccccc_*.txt" of the file's CAL folder that
// is not later than the FF block, else "Uncalibrated".
std::string CalNameFor(const DetectFile& file, const FFBlock& block);

// Appends the tracks (one record each) in one write. False with the reason in *error.
bool AppendTracks(const DetectFile& file, const FFBlock& block, const std::string& calName,
                  const std::vector<SpotterTrack>& tracks, std::string* error);

// Appends one record whose summary line cannot be read, for fault tests of the merge.
bool AppendMalformedRecord(const DetectFile& file, const FFBlock& block, std::string* error);

}  // namespace spotter
