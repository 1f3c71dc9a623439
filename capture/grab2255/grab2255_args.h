#pragma once
// grab2255's command line:
//   grab2255 archive-flag camera1 camera2 camera3 camera4 processes duration base-folder
// A shorter line asks for what it lacks (base folder; four cameras too when only the archive
// flag is given; everything when nothing or too much is given) and defaults the processes to 1
// and the duration to 0 (ENTER starts, 24 hours).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/capture/night_arguments.h"

namespace grab2255 {

struct Arguments : capture::NightArguments {
    std::array<int, 4> cameras{};
};

// Asks one question and returns the answer line, or nothing when nobody can answer.
using Prompter = std::function<std::optional<std::string>(const std::string& prompt)>;

// Refused: a number that is not the whole word, or a duration out of range
// (lib/capture/argument_values.h).
enum class ArgumentsStatus { Ok, NoAnswer, Refused };

// Fills *out from the arguments after the program name, asking through prompt for the rest.
// A failure leaves its reason in *error, naming the value concerned.
ArgumentsStatus ReadArguments(const std::vector<std::string>& args, const Prompter& prompt, Arguments* out,
                              std::string* error);

}  // namespace grab2255
