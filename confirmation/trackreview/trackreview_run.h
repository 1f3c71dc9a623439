#pragma once
// trackreview: shows the tracks of a detection file one by one over their FF files, with the
// confirmation windows, replay, dial and shower association, and decides nothing. It writes no
// file; it only makes an empty "JPEGs" folder below the FF folder.
//
//   trackreview [FTPdetectinfo file]
//
// Exit codes: 0 done; 1 the detection file cannot be opened (and the library's own codes).
#include <string>
#include <vector>

namespace trackreview {

int RunTrackreview(const std::vector<std::string>& args);

}  // namespace trackreview
