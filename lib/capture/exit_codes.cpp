/*
 * Maps a grabber kit's error code onto a process exit code.
 */
#include "lib/capture/exit_codes.h"

namespace capture {

int SdkExitCode(long code) { return code >= 1 && code <= 255 ? static_cast<int>(code) : kExitSdkCode; }

}  // namespace capture
