// showermatch: lists a detection file's tracks by the night's showers (showermatch_run.h).
#include <string>
#include <vector>

#include "tools/showermatch/showermatch_run.h"

int main(int argc, char** argv) {
    return showermatch::RunShowermatch(std::vector<std::string>(argv + 1, argv + argc));
}
