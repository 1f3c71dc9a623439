/*
 * Maps a spotterbatch exit code to its report text with a leading blank, so it can follow the code
 * directly; any code not listed gives an empty text.
 */
#include "lib/station/detector_exit_texts.h"

namespace station {

std::string DetectorExitText(int code) {
    switch (code) {
        case 0: return " Normal completion";
        case 10: return " Memory not allocated for working arrays";
        case 11: return " Critical section not initialized";
        case 16: return " Writing FF thread not created";
        case 17: return " Writing FF thread could not begin";
        case 20: return " Detection thread not created";
        case 21: return " Detection thread could not begin";
        case 22: return " Could not open output log file";
        case 27: return " Twilight calculation error for very high latitudes";
        // Codes 23 and 25, which the capture USB table names, are not in this list and give empty
        // text.
        default: return "";
    }
}

}  // namespace station
