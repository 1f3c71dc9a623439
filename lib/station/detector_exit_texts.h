#pragma once
// The texts of the batch detector's exit codes, as the controller and the scheduler report them
// after "spotterbatch exitcode : " and the code.
#include <string>

namespace station {

// The text of a spotterbatch exit code, with its leading blank (" Normal completion", ...);
// empty for a code without a text.
std::string DetectorExitText(int code);

}  // namespace station
