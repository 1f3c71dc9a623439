#pragma once
// What a post-processing cut short leaves in a session's archived folder, taken on by the next
// post-processing of the session. A scheduler killed while one of its programs runs leaves the
// program to run on alone: it writes its file afterwards, beside the files the cut run was
// working on. The next run sends the night with every track once, under the name of the
// night's own detection file:
//   - while the session is detected again, the night's detection file is kept aside as
//     "<file>.night": found again, it holds the night's own tracks, and every night's
//     detection file changed after it was written by the batch detector the cut run started
//     (or by the merge that followed): their tracks of FF files the kept file has no track of
//     are merged into it, and they go, all but the night's own name, which the detection
//     again writes at its end;
//   - platesky's copy of a detection file is put in the place of its file, as the cut run would
//     have done once platesky had ended, when it is not older than that file; else it goes.
#include <string>
#include <vector>

namespace scheduler {

// What the night's detection file is kept aside as while the session is detected again.
inline constexpr char kSetAsideEnding[] = ".night";

// The set-aside file a cut run left in the archived folder (ending with '/'); empty when none.
std::string SetAsideLeftIn(const std::string& archived);

struct TakenOn {
    int added = 0;                          // tracks merged into the set-aside file
    std::vector<std::string> addedFFNames;  // the bare FF names those tracks are in
    std::vector<std::string> files;         // the files merged, bare names
    std::string error;                      // why a file could not be merged (it is kept)
};

// Merges the files the cut run left into the set-aside file and removes them (see above), and
// the merge's temporary files; every step logged.
TakenOn TakeOnCutDetection(const std::string& aside, const std::string& archived);

// For the report of the detection again: empty when nothing was taken on, else "; " + the
// number of tracks + counted + the files + ", left by a post-processing cut short" (counted:
// " of them from ", say).
std::string TakenOnText(const TakenOn& taken, const std::string& counted);

// platesky's copies in the archived folder (ending with '/'), put in place or removed (see
// above), logged; the longest names first, so that a copy of a copy comes back to the first.
void FinishPlateskyCopies(const std::string& archived);

}  // namespace scheduler
