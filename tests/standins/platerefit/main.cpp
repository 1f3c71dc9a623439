// platerefit: the stand-in calibration updater (platerefit_run.h).
#include <string>
#include <vector>

#include "tests/standins/platerefit/platerefit_run.h"

int main(int argc, char** argv) {
    return platerefit::RunPlaterefit(std::vector<std::string>(argv + 1, argv + argc));
}
