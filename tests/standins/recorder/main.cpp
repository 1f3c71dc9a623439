// recorder: records how it was started and ends as told (recorder_run.h).
#include <string>
#include <vector>

#include "tests/standins/recorder/recorder_run.h"

int main(int argc, char** argv) {
    return recorder::Run(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
