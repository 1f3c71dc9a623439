/*
 * Checks a requested image size against the buffer limits, evenness and a minimum size. Every
 * failure is reported with its own banner before the fatal exit. A size that passes is stored in
 * the context with its centre and half sizes.
 */
#include <cstdio>
#include <string>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/star_finding.h"
#include "base/console.h"

namespace calibration {

// Collects every rule the size breaks, not only the first; for example, 13 odd rows fail both
// evenness and the minimum. An empty result means the size is accepted.
std::vector<std::string> ImageSizeProblems(int rows, int cols) {
    std::vector<std::string> problems;
    char line[160];
    if (rows > kMaxRows) {
        std::snprintf(line, sizeof line, " Exceeded maxrow dimension:  %i > %i\n", rows, kMaxRows);
        problems.push_back(line);
    }
    if (cols > kMaxCols) {
        std::snprintf(line, sizeof line, " Exceeded maxcol dimension:  %i > %i\n", cols, kMaxCols);
        problems.push_back(line);
    }
    if (rows % 2 != 0) {
        std::snprintf(line, sizeof line, " nrow must be an even number:  %i \n", rows);
        problems.push_back(line);
    }
    if (cols % 2 != 0) {
        std::snprintf(line, sizeof line, " ncol must be an even number:  %i \n", cols);
        problems.push_back(line);
    }
    // The star search keeps a 13-pixel frame clear and the background needs 15 x 15 windows.
    if (rows < kMinImageSize) {
        std::snprintf(line, sizeof line, " nrow must be at least %i:  %i \n", kMinImageSize, rows);
        problems.push_back(line);
    }
    if (cols < kMinImageSize) {
        std::snprintf(line, sizeof line, " ncol must be at least %i:  %i \n", kMinImageSize, cols);
        problems.push_back(line);
    }
    return problems;
}

// The context is written only after all checks pass.
void Check_Image_Size(CalContext& ctx, int rows, int cols) {
    std::vector<std::string> problems = ImageSizeProblems(rows, cols);
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            os::ConsoleWrite("                                                   \n");
            os::ConsoleWrite("////////////////////////////////////////////////// \n");
            os::ConsoleWrite("///////////// Kestrovane Error Message /////////// \n");
            os::ConsoleWrite("////////////////////////////////////////////////// \n");
            os::ConsoleWrite("                                                   \n");
            os::ConsoleWrite(problem);
        }
        CalibrationFatalExit("");
    }
    ctx.rows = rows;
    ctx.cols = cols;
    // The centre lies between pixels for even sizes: 480 rows give 239.5, while halfRows is 240.
    ctx.crow = static_cast<float>((rows - 1) / 2.0);
    ctx.ccol = static_cast<float>((cols - 1) / 2.0);
    ctx.halfRows = rows / 2;
    ctx.halfCols = cols / 2;
}

}  // namespace calibration
