/*
 * Turns ffsheet's folder, decimation and step into one SheetOptions, either from the command line
 * or from the operator, and both paths end in Normalised. Command-line numbers go through strtol
 * and are held within ±INT_MAX. Console numbers are asked for again until one parses. When nobody
 * can answer, the process ends through os::FatalExit with exit code 1.
 */
#include "tools/ffsheet/sheet_options.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/console/dialogs.h"
#include "common/console/prompts.h"
#include "common/text/path_utils.h"
#include "base/console.h"
#include "base/fatal.h"
#include "common/text/format.h"

using common::text::AppendBackslash;

namespace ffsheet {
namespace {

constexpr int kNoAnswerExit = 1;
constexpr double kNoAnswerPause = 15.0;

// The first integer of the answer, as "%d" reads it; asked again until there is one.
long AskNumber(const std::string& prompt) {
    for (;;) {
        // The callback runs only when no answer can come. It strips the prompt's leading newlines
        // and blanks, so the message quotes the question itself, e.g. "Enter the pixel decimation
        // factor".
        const std::string answer = common::console::Answer(prompt, [](const std::string& unanswered) {
            os::FatalExit("\n ERROR ===> No answer to \"" + unanswered.substr(unanswered.find_first_not_of("\n ")) +
                              "\": give the FF folder, decimation and step on the command line when"
                              " nobody is at the console",
                          kNoAnswerExit, kNoAnswerPause);
        });
        int value = 0;
        // "%d" takes the leading integer and ignores the rest: "12abc" gives 12, while "four"
        // fails and is asked for again.
        if (std::sscanf(answer.c_str(), "%d", &value) == 1) return value;
        os::ConsoleWrite(common::text::Format("\n \"%s\" is not a whole number\n", answer.c_str()));
    }
}

long ArgumentNumber(const std::string& text) {
    // atol without its undefined overflow: a number past the range reads as its end.
    long value = std::strtol(text.c_str(), nullptr, 10);
    // The lower bound is -INT_MAX rather than INT_MIN, so Normalised can negate a step in int
    // range. For example, "-99999999999999" becomes step INT_MAX with combine set.
    if (value > INT_MAX) return INT_MAX;
    if (value < -INT_MAX) return -INT_MAX;
    return value;
}

}  // namespace

SheetOptions Normalised(std::string folder, long decimation, long step) {
    SheetOptions options;
    AppendBackslash(folder);
    options.folder = folder;
    options.decimation = static_cast<int>(decimation < 1 ? 1 : decimation > 8 ? 8 : decimation);
    if (step < 0) {
        options.combine = true;
        step = -step;
    }
    // A zero step, which is also what a non-numeric argument reads as, means every file.
    if (step == 0) step = 1;
    options.step = static_cast<int>(step > INT_MAX ? INT_MAX : step);
    return options;
}

SheetOptions OptionsFromArguments(const std::vector<std::string>& args) {
    long decimation = 4, step = 1;
    if (args.size() >= 2) decimation = ArgumentNumber(args[1]);
    if (args.size() >= 3) step = ArgumentNumber(args[2]);
    return Normalised(args.at(0), decimation, step);
}

SheetOptions OptionsFromOperator() {
    std::string folder;
    common::console::BrowseForFFfolder(folder);
    const long decimation = AskNumber("\n Enter the pixel decimation factor (integer 1-10): ");
    const long step = AskNumber("\n Enter the integer FF file step (>0) or FF files combined (<0): ");
    return Normalised(folder, decimation, step);
}

}  // namespace ffsheet
