#pragma once
// The capture frame's exit codes (common/station/capture_exit_codes.h) and the code of a grabber
// kit's error.
#include "common/station/capture_exit_codes.h"

namespace capture {

// The frame's exit codes under the frame's own name.
using common::station::ExitCode;
using enum common::station::ExitCode;
using common::station::ExitCodeText;

// The exit code for a grabber kit's error code: 1..255 pass through, anything else (0 included,
// which is no error to report) becomes kExitSdkCode.
int SdkExitCode(long code);

}  // namespace capture
