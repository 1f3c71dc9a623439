#pragma once
// fbextract and fragextract: for every track of a cue camera in an FTPdetectinfo file, the cue
// camera's FF file re-based so that the track starts at frame 10, and the FF data of the same
// moment from other cameras' files in a second folder (one block, or two joined into one that
// starts at the moment), written into an output folder beside the detection file, with a BMP
// sheet of their max-minus-mean images and a summary line per track.
//
//   fbextract [cue camera [FTPdetectinfo [filter-bank FF folder]]]
//       every other camera of the folder (up to eight, around the cue camera in a 3 x 3 sheet),
//       output folder FB, the track's shower and magnitude in the names and lines
//   fragextract [cue camera [fragment camera 1 [fragment camera 2 [FTPdetectinfo [FF folder]]]]]
//       the two fragment cameras beside the cue camera in a strip, output folder FRAG
//
// The output folder is the detection file's path cut before "FTPdetectinfo" (the file's folder
// when its name lacks it) followed by FB or FRAG. The FF*.bin listing of the other cameras'
// folder is written into that folder (FFdirectorylisting.txt, FFdirectorylisting_FRAG.txt).
// Missing arguments are asked for; with nobody to answer the program ends at once.
// Exit codes: 0 done; 1 a camera argument that is no camera number (0 to 999999), the listing
// cannot be made, the detection file cannot be read, no answer, a cancelled dialog, the output
// folder cannot be made; 2 the summary file cannot be
// created; 3 an FF file or sheet of a track could not be written (named; the run goes on).
#include <string>
#include <vector>

namespace extract {

constexpr double kVersion = 2.30;
constexpr int kProductNotWrittenExit = 3;

enum class ExtractKind { FilterBank, Fragments };

int RunExtract(ExtractKind kind, const std::vector<std::string>& args);

}  // namespace extract
