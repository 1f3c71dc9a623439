#pragma once
// The names of a submission's zips: <SubmissionName>_<serial>.zip, the serial of at least two
// digits, counted over the zips of that submission already waiting in Submitted/ or sent to
// Transmitted/.
#include <string>
#include <vector>

namespace station {

// True when the name is a session folder's: "YYYY_MM_DD_hh_mm_ss", 19 characters with digits
// and underscores in those places. Only such a name can be cut into a submission's name; a
// folder named otherwise (with blanks, say) is never packaged or sent.
bool IsSessionName(const std::string& name);

// The submission's name: characters 1-10 of the session name (the date), "_", the session's
// first camera (six digits), characters 11-20 of the session name ("_hh_mm_ss"). Callers pass
// only names that IsSessionName accepts.
std::string SubmissionName(const std::string& session, const std::string& camera);

// The submission's zips in one folder (Submitted/ or Transmitted/): the files matching
// SubmissionName + "*.zip", by bare name, in listing order; none when there is no folder.
std::vector<std::string> SubmissionZips(const std::string& folder, const std::string& submissionName);

// k := 1 + the zips matching SubmissionName + "*.zip" in Submitted/ + those in Transmitted/
// (each folder made when missing); then the first serial from k on whose zip exists in
// neither folder, so a new zip never names an existing one (a gap left by a removed zip
// would otherwise send the new files into an old zip's name).
int ZipSerial(const std::string& submittedFolder, const std::string& transmittedFolder,
              const std::string& submissionName);

// SubmissionName + "_0" + k + ".zip" below 10, else SubmissionName + "_" + k + ".zip".
std::string ZipFileName(const std::string& submissionName, int serial);

}  // namespace station
