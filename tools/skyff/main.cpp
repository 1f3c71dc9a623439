// skyff: one block of the simulated sky as an FF file (sky_ff_file.h).
#include <string>
#include <vector>

#include "platform/grabbers/sky/sky_ff_file.h"

int main(int argc, char** argv) {
    return grabbers::sky::RunSkyFF(std::vector<std::string>(argv + 1, argv + argc));
}
