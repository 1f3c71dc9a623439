#pragma once
// Finding a program the suite starts: a bare name (a ".exe" ending is dropped, a name with a
// folder is refused), looked for in the station folder, then beside the running program, then
// in the folders of PATH.
#include <optional>
#include <string>

namespace os {

// The program's path, or nothing when the name is not bare or no executable file of that name
// is found. stationFolder may be empty (not searched).
std::optional<std::string> FindProgram(const std::string& name, const std::string& stationFolder);

}  // namespace os
