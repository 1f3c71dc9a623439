#include <string>
#include <vector>

#include "confirmation/trackvet/trackvet_run.h"

// Runs trackvet on the arguments after the program name.
int main(int argc, char** argv) {
    return trackvet::RunTrackvet(std::vector<std::string>(argv + 1, argv + argc));
}
