#pragma once
// ffsheet's command line: the FF folder, the decimation and the file step, with their defaults
// and clamps; without arguments the folder dialog and two prompts ask for them.
#include <string>
#include <vector>

namespace ffsheet {

struct SheetOptions {
    std::string folder;   // ends with '/'
    int decimation = 4;   // 1..8
    int step = 1;         // >= 1
    bool combine = false; // each thumbnail combines `step` files (a negative step was given)
};

// Applies the clamps: decimation into 1..8; a negative step combines -step files; 0 is 1.
// Adds the folder's trailing separator.
SheetOptions Normalised(std::string folder, long decimation, long step);

// Options from the arguments (folder, decimation, step; the last two optional, read as
// integers, a word that is not one reading as 0). At least one argument is needed.
SheetOptions OptionsFromArguments(const std::vector<std::string>& args);

// Without arguments: the folder from the dialog ("CANCEL" when cancelled), then the two
// numbers from the console; an answer that is not a number is asked for again. With nobody to
// answer the program ends at once with a message saying so.
SheetOptions OptionsFromOperator();

}  // namespace ffsheet
