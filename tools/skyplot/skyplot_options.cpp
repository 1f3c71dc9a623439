/*
 * Fills SkyPlotOptions from up to four positional arguments, in this order: mode, magnitude limit,
 * extent in degrees and detection file. It asks on the console for each one that is missing.
 */
#include "tools/skyplot/skyplot_options.h"

#include <cstdio>
#include <cstdlib>

#include "common/console/dialogs.h"
#include "base/console.h"
#include "base/fatal.h"
#include "common/console/prompts.h"
#include "tools/skyplot/gnomic_plot.h"

namespace skyplot {

// Where no console line answers a prompt, the forms' input box does (the script's answer, a
// person's on a display), as for every program that links them (platform/forms/console_prompt.h).
SkyPlotOptions ReadOptions(const std::vector<std::string>& args) {
    SkyPlotOptions options;
    long mode = 0;
    if (args.size() >= 1) {
        mode = std::strtol(args[0].c_str(), nullptr, 10);
    } else {
        os::ConsoleWrite("Modes 1=All, 2=Rads, 3=Unk (zenith), 4=Unk (pole), <0=blk-on-wht\n");
        mode = common::console::AskInteger("Enter display mode: ");
    }
    options.blackOnWhite = mode < 0;
    // A negative mode only selects black on white: -3 gives mode 3. A mode of 0 stays 0 and draws
    // no chart.
    options.mode = static_cast<int>(mode < 0 ? -mode : mode);

    options.magnitudeLimit = args.size() >= 2 ? std::strtod(args[1].c_str(), nullptr)
                                              : common::console::AskReal("Enter magnitude limit Mv: ");
    double extentDeg = args.size() >= 3 ? std::strtod(args[2].c_str(), nullptr)
                                        : common::console::AskReal("Enter angle extent off center in deg: ");
    // The negated test also ends the run on a NaN, and on text that strtod cannot read, which it
    // returns as 0.
    if (!(extentDeg > 0.0)) {
        os::FatalExit(common::text::Format("\n ERROR ===> The angle extent off center must be above 0 degrees, not %g \n",
                                           extentDeg),
                      1, 0.0);
    }
    // For example, 120 is capped to 85 degrees and stored as about 1.4835 radians.
    if (extentDeg > 85.0) extentDeg = 85.0;
    options.extent = extentDeg / kDegreesPerRadian;

    if (args.size() >= 4) {
        options.detectionFile = args[3];
    } else {
        os::SetConsoleTitle("Console Window");
        common::console::SelectFTPdetectinfoFile(options.detectionFile);
        // The dialog reports a cancel as the text CANCEL in place of a path.
        if (options.detectionFile == "CANCEL") {
            os::FatalExit(" No FTPdetectinfo file to plot: nothing done", 1, 0.0);
        }
    }
    return options;
}

}  // namespace skyplot
