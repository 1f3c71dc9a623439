// skyff: one block of the simulated sky as an FF file (skyff_run.h).
#include <string>
#include <vector>

#include "tools/skyff/skyff_run.h"

int main(int argc, char** argv) {
    return skyff::RunSkyFF(std::vector<std::string>(argv + 1, argv + argc));
}
